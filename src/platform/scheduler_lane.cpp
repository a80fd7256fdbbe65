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
    static const auto clock = std::make_shared<const SteadySchedulerClock>();
    return clock;
}

void RequestLane::Turn::end(std::optional<Duration> pause) {
    if (lane_ == nullptr) return;
    std::exchange(lane_, nullptr)->finish(pause);
}

namespace {

LaneLimits at_least_one_in_flight(LaneLimits limits) {
    limits.max_in_flight = std::max<std::size_t>(limits.max_in_flight, 1);
    return limits;
}

}  // namespace

RequestLane::RequestLane(LaneLimits limits, std::shared_ptr<const SchedulerClock> clock)
    : limits_(at_least_one_in_flight(limits)), clock_(std::move(clock)) {}

RequestLane::Turn RequestLane::wait_turn(int priority, std::uint64_t ticket, const std::function<int()>& rank) {
    std::condition_variable signal;
    RankFunction own_rank = rank ? std::make_shared<const std::function<int()>>(rank) : nullptr;
    const int first_rank = own_rank ? (*own_rank)() : 0;  // before the lane's lock
    std::unique_lock lock(mutex_);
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
        const auto first = head();
        const bool is_head = first->first == key;
        if (is_head && in_flight_ < limits_.max_in_flight) {
            const TimePoint ready = std::max(next_start_, paused_until_);
            const TimePoint now = clock_->now();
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
            signal.wait(lock);
        }
    }
}

void RequestLane::finish(std::optional<Duration> pause) {
    read_ranks();
    std::scoped_lock lock(mutex_);
    --in_flight_;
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
    for (const auto& entry : ranked) values.push_back((*entry.second)());
    std::scoped_lock lock(mutex_);
    for (std::size_t i = 0; i < ranked.size(); ++i)
        if (auto it = queue_.find(ranked[i].first); it != queue_.end()) it->second.rank_value = values[i];
}

std::map<RequestLane::Key, RequestLane::Waiter>::iterator RequestLane::head() {
    auto best = queue_.begin();
    if (best == queue_.end()) return best;
    for (auto it = std::next(best); it != queue_.end() && it->first.first == best->first.first; ++it)
        if (it->second.rank_value < best->second.rank_value) best = it;
    return best;
}

void RequestLane::wake_head() {
    if (!queue_.empty()) head()->second.signal->notify_one();
}

RequestLane::Duration RequestLane::take_backoff(Duration first, Duration longest) {
    std::scoped_lock lock(mutex_);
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
