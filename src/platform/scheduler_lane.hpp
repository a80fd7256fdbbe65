#pragma once
// One lane of requests (a service, or one of ESI's route groups): a bounded number of
// requests in flight, a minimum spacing between their starts, at most so many requests in a
// sliding window, pauses ordered by the service, and a queue by priority, first come first
// served within a priority.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "scheduler_clock.hpp"

namespace vigilor {

struct LaneLimits {
    std::size_t max_in_flight = 1;
    SchedulerClock::Duration spacing{};  // between two starts
    // At most `window_starts` requests in flight or answered within the last `window` (0: no
    // such limit): the service's limit of so many arrivals in any window, kept whatever the
    // network's delays.
    std::size_t window_starts = 0;
    SchedulerClock::Duration window{};
};

class RequestLane {
public:
    using Duration = SchedulerClock::Duration;
    using TimePoint = SchedulerClock::TimePoint;

    // A granted start; ending it (or dropping it) frees the place in flight.
    class Turn {
    public:
        Turn(Turn&& other) noexcept : lane_(std::exchange(other.lane_, nullptr)) {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() { end(std::nullopt); }
        // Frees the place; with `pause`, no request of the lane starts before that much
        // time has passed. Both happen in one step, so no waiter slips in between.
        void end(std::optional<Duration> pause);

    private:
        friend class RequestLane;
        explicit Turn(RequestLane* lane) : lane_(lane) {}
        RequestLane* lane_;
    };

    RequestLane(LaneLimits limits, std::shared_ptr<const SchedulerClock> clock);
    RequestLane(const RequestLane&) = delete;
    RequestLane& operator=(const RequestLane&) = delete;

    // Blocks until this request may start. Among requests of equal priority the lowest
    // `rank` goes first (asked anew, with no lock of the lane held, before the next request
    // is picked; none counts as 0),
    // then the lowest `ticket`; a retried or redirected request keeps its ticket and so its place.
    // Nothing when the lane was retired meanwhile (or before): the request goes to another lane.
    std::optional<Turn> wait_turn(int priority, std::uint64_t ticket, const std::function<int()>& rank = {});
    // Sends every request waiting here, and every later one, back to find another lane (ESI
    // named this route's group, which already has a lane of its own).
    void retire();

    // Back-off for a pause the service asked for without saying how long: the current
    // value, which then doubles up to `longest`. A normal answer resets it.
    Duration take_backoff(Duration first, Duration longest);
    void reset_backoff();

    // The service refused a request for going too fast (429): half as many may be in flight
    // from now on (at least one). Each normal answer lets the number grow back slowly, by
    // about one for every full round of answers, up to the lane's limit.
    void slow_down();
    void answered();
    // What the service said of its limit: `starts` requests in every `window`. That many (and
    // at most `most_in_flight`) may be in flight at once, and the lane keeps to that window
    // widened by `margin` (for the difference between the service's clock and this one).
    void learn(std::size_t starts, Duration window, Duration margin, std::size_t most_in_flight);
    // No request starts before `until` (a pause of the whole service).
    void pause_until(TimePoint until);
    // How many may be in flight now.
    std::size_t allowed_in_flight() const;

    std::size_t waiting() const;
    std::size_t in_flight() const;

private:
    using Key = std::pair<int, std::uint64_t>;  // (-priority, ticket)
    using RankFunction = std::shared_ptr<const std::function<int()>>;
    struct Waiter {
        std::condition_variable* signal;
        RankFunction rank;  // none: rank 0
        int rank_value = 0;  // as last read, with no lock of the lane held
    };

    void finish(std::optional<Duration> pause);
    // Reads the rank of every waiter without the lane's lock (a rank may lock a pilot: one
    // lock at a time), then stores what was read.
    void read_ranks();
    // The waiter to start next: of the highest priority, the lowest rank as last read, then
    // ticket. mutex_ held.
    std::map<Key, Waiter>::iterator head();
    void wake_head();  // mutex_ held
    // When the window lets the next request start (now, when only a place in flight is
    // missing: an answer frees it). mutex_ held.
    TimePoint window_ready(TimePoint now);

    LaneLimits limits_;  // the window's and the ceiling of in flight learnt as answers come
    const std::shared_ptr<const SchedulerClock> clock_;
    mutable std::mutex mutex_;
    std::map<Key, Waiter> queue_;  // each waiter's own signal and rank
    std::size_t in_flight_ = 0;
    TimePoint next_start_{};
    TimePoint paused_until_{};
    std::optional<Duration> backoff_;
    bool retired_ = false;
    double allowed_;                // in flight now: limits_.max_in_flight, halved on refusals
    std::deque<TimePoint> answered_;  // when the answers of the last window came
};

}  // namespace vigilor
