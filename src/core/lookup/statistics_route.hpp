#pragma once
// How zKillboard's statistics are asked, remembered here for the run (the scheduler only
// follows each redirect): Direct once the route has been seen to redirect to its ".../kills/"
// form, Route otherwise and again after a direct request failed. Until the first answer tells, one caller asks
// (Probe) while the others wait for it, so that a large paste does not send its first few
// hundred requests twice.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vigilor {

enum class StatisticsRoute { Unknown, Probe, Route, Direct };

// How long statistics requests wait for the first one to tell which route answers.
inline constexpr std::chrono::seconds PROBE_WAIT{3};

class StatisticsRouteMemory {
public:
    StatisticsRoute begin();                // Probe, Route or Direct; waits while another probes
    void settle(StatisticsRoute route);     // Route or Direct, from an answer
    StatisticsRoute current() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable known_;
    StatisticsRoute route_ = StatisticsRoute::Unknown;
};

}  // namespace vigilor
