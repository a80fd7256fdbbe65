#pragma once
// The time source of the request scheduler: the steady clock in the program, a faster
// one in tests so that pauses of whole seconds pass quickly.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vigilor {

class SchedulerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~SchedulerClock() = default;
    virtual TimePoint now() const = 0;
    // Waits on `cv` (whose mutex `lock` holds) until notified or until `deadline` on
    // this clock; may return early, callers check again.
    virtual void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                            TimePoint deadline) const = 0;
};

// The real steady clock.
std::shared_ptr<const SchedulerClock> steady_scheduler_clock();

}  // namespace vigilor
