/*
 * Decides when each queued request may start and blocks its thread until then. wait_turn() queues
 * the caller under its priority and ticket with a condition variable of its own; only the waiter
 * head() picks may start, and wake_head() signals it when a place may have opened. The Turn handed
 * out leads back to finish(), which frees the place and sets a pause under one lock. One mutex
 * guards the state, while rank functions run outside it, so the stored ranks are copies that are
 * read again after each wake.
 */
#include "scheduler_lane.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

namespace vigilor {

namespace {

class SteadySchedulerClock final : public SchedulerClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    TimePoint deadline) const override {
        cv.wait_until(lock, deadline);
    }
};

}  // namespace

std::shared_ptr<const SchedulerClock> steady_scheduler_clock() {
    // One clock shared by all callers; the initialization of a local static is thread-safe.
    static const auto clock = std::make_shared<const SteadySchedulerClock>();
    return clock;
}

void RequestLane::Turn::end(std::optional<Duration> pause) {
    if (lane_ == nullptr) return;
    // lane_ is cleared before finish() runs, so a second end() or the destructor cannot free the
    // place twice.
    std::exchange(lane_, nullptr)->finish(pause);
}

namespace {

LaneLimits at_least_one_in_flight(LaneLimits limits) {
    // With 0 allowed, no request of the lane could ever start.
    limits.max_in_flight = std::max<std::size_t>(limits.max_in_flight, 1);
    return limits;
}

}  // namespace

RequestLane::RequestLane(LaneLimits limits, std::shared_ptr<const SchedulerClock> clock)
    : limits_(at_least_one_in_flight(limits)),
      clock_(std::move(clock)),
      allowed_(static_cast<double>(limits_.max_in_flight)) {}

std::optional<RequestLane::Turn> RequestLane::wait_turn(int priority, std::uint64_t ticket,
                                                        const std::function<int()>& rank) {
    // The queue points to this local, so both returns erase the entry under the lock first.
    std::condition_variable signal;
    // Shared, so that read_ranks() can still call it after this waiter has left the queue.
    RankFunction own_rank = rank ? std::make_shared<const std::function<int()>>(rank) : nullptr;
    const int first_rank = own_rank ? (*own_rank)() : 0;  // before the lane's lock
    std::unique_lock lock(mutex_);
    // The map sorts upwards, so priority 5 becomes -5 and comes before priority 1. Tickets must
    // differ among waiters of one priority, as emplace ignores a key already present.
    const Key key{-priority, ticket};
    queue_.emplace(key, Waiter{&signal, std::move(own_rank), first_rank});
    bool woken = false;
    for (;;) {
        if (woken) {
            // Ranks may have changed while this request waited: read them again, with the
            // lane's lock let go meanwhile.
            lock.unlock();
            read_ranks();
            lock.lock();
        }
        woken = true;
        if (retired_) {
            queue_.erase(key);
            wake_head();
            return std::nullopt;
        }
        const auto first = head();
        const bool is_head = first->first == key;
        // The fraction of allowed_ is cut off: 2.5 lets two run. When requests in flight fill the
        // window by themselves, no time can be foretold, so the waiter sleeps until signalled.
        const bool place = in_flight_ < static_cast<std::size_t>(allowed_) &&
                           (limits_.window_starts == 0 || in_flight_ < limits_.window_starts);
        if (is_head && place) {
            const TimePoint now = clock_->now();
            // The latest of spacing, pause and window decides.
            const TimePoint ready = std::max({next_start_, paused_until_, window_ready(now)});
            if (now >= ready) {
                queue_.erase(first);
                ++in_flight_;
                next_start_ = now + limits_.spacing;
                wake_head();  // the next one may be allowed in as well, or must time its wait
                return Turn(this);
            }
            clock_->wait_until(signal, lock, ready);
        } else {
            // Ranks may have changed since the head was last woken: make sure it knows.
            if (!is_head) first->second.signal->notify_one();
            // The lock is held from the checks until the wait begins, so no signal is lost between
            // them.
            signal.wait(lock);
        }
    }
}

void RequestLane::retire() {
    std::scoped_lock lock(mutex_);
    retired_ = true;
    // Signalling under the lock keeps each waiter from returning and destroying its condition
    // variable meanwhile.
    for (auto& [key, waiter] : queue_) waiter.signal->notify_one();
}

void RequestLane::finish(std::optional<Duration> pause) {
    // Must come before the lock, which read_ranks() takes itself and which is not recursive.
    read_ranks();
    std::scoped_lock lock(mutex_);
    --in_flight_;
    if (limits_.window_starts > 0) answered_.push_back(clock_->now());
    if (pause) paused_until_ = std::max(paused_until_, clock_->now() + *pause);
    wake_head();
}

void RequestLane::read_ranks() {
    std::vector<std::pair<Key, RankFunction>> ranked;
    {
        std::scoped_lock lock(mutex_);
        for (const auto& [key, waiter] : queue_)
            if (waiter.rank) ranked.emplace_back(key, waiter.rank);
    }
    std::vector<int> values;
    values.reserve(ranked.size());
    // A rank function may run on another request's thread, and on several at once.
    for (const auto& entry : ranked) values.push_back((*entry.second)());
    std::scoped_lock lock(mutex_);
    // Looked up again by key, since a waiter may have left while the ranks were read.
    for (std::size_t i = 0; i < ranked.size(); ++i)
        if (auto it = queue_.find(ranked[i].first); it != queue_.end()) it->second.rank_value = values[i];
}

std::map<RequestLane::Key, RequestLane::Waiter>::iterator RequestLane::head() {
    auto best = queue_.begin();
    if (best == queue_.end()) return best;
    // Only the highest priority is searched, and the strict comparison leaves ties to the lower
    // ticket: tickets 7, 8 and 9 with ranks 2, 0 and 0 give 8.
    for (auto it = std::next(best); it != queue_.end() && it->first.first == best->first.first; ++it)
        if (it->second.rank_value < best->second.rank_value) best = it;
    return best;
}

void RequestLane::wake_head() {
    if (!queue_.empty()) head()->second.signal->notify_one();
}

RequestLane::TimePoint RequestLane::window_ready(TimePoint now) {
    // The service counts a request in its window from its arrival, which comes after the
    // start and before the answer: counted here from the start until a window after the
    // answer, the requests the service counts at any moment are among those counted here,
    // however the network moves them about.
    const std::size_t most = limits_.window_starts;
    if (most == 0) {
        answered_.clear();
        return {};
    }
    while (!answered_.empty() && answered_.front() + limits_.window <= now) answered_.pop_front();
    // With 20 starts per 205 ms, 5 in flight and 15 answered fill the window, so the next start
    // waits until 205 ms after the oldest answer.
    if (in_flight_ + answered_.size() < most || answered_.empty()) return {};
    return answered_.front() + limits_.window;
}

void RequestLane::slow_down() {
    std::scoped_lock lock(mutex_);
    // Cut to a whole number before halving: 20, 10, 5, 2.5, 1. Requests already in flight go on.
    allowed_ = std::max(1.0, static_cast<double>(static_cast<std::size_t>(allowed_)) / 2.0);
}

void RequestLane::answered() {
    std::scoped_lock lock(mutex_);
    const double ceiling = static_cast<double>(limits_.max_in_flight);
    if (allowed_ >= ceiling) return;
    const std::size_t before = static_cast<std::size_t>(allowed_);
    allowed_ = std::min(ceiling, allowed_ + 1.0 / allowed_);
    // Only a new whole number opens a place: from 4, one answer gives 4.25 and wakes nobody.
    if (static_cast<std::size_t>(allowed_) > before) wake_head();
}

void RequestLane::learn(std::size_t starts, Duration window, Duration margin, std::size_t most_in_flight) {
    if (starts == 0 || window <= Duration{}) return;
    std::scoped_lock lock(mutex_);
    const Duration widened = window + margin;
    // For "150/15m" and at most 50 in flight, the ceiling is 50 while the window still counts 150.
    const std::size_t ceiling = std::clamp<std::size_t>(starts, 1, std::max<std::size_t>(most_in_flight, 1));
    if (limits_.window_starts == starts && limits_.window == widened && limits_.max_in_flight == ceiling) return;
    limits_.window_starts = starts;
    limits_.window = widened;
    limits_.max_in_flight = ceiling;
    // Only ever lowered here; towards a higher ceiling it grows through answered().
    allowed_ = std::min(allowed_, static_cast<double>(ceiling));
    wake_head();
}

void RequestLane::pause_until(TimePoint until) {
    std::scoped_lock lock(mutex_);
    // Needs no wake: the head works out its time again before it starts.
    paused_until_ = std::max(paused_until_, until);
}

std::size_t RequestLane::allowed_in_flight() const {
    std::scoped_lock lock(mutex_);
    return static_cast<std::size_t>(allowed_);
}

RequestLane::Duration RequestLane::take_backoff(Duration first, Duration longest) {
    std::scoped_lock lock(mutex_);
    // With 1 s first and 60 s longest, successive calls give 1, 2, 4, 8, 16, 32, 60 and 60.
    const Duration current = std::min(backoff_.value_or(first), longest);
    backoff_ = std::min(current * 2, longest);
    return current;
}

void RequestLane::reset_backoff() {
    std::scoped_lock lock(mutex_);
    backoff_.reset();
}

std::size_t RequestLane::waiting() const {
    std::scoped_lock lock(mutex_);
    return queue_.size();
}

std::size_t RequestLane::in_flight() const {
    std::scoped_lock lock(mutex_);
    return in_flight_;
}

}  // namespace vigilor
