#include "core/lookup/statistics_route.hpp"

namespace vigilor {

StatisticsRoute StatisticsRouteMemory::begin() {
    std::unique_lock lock(mutex_);
    // The probe's answer comes within its exchange's time limit as a rule; should it take
    // longer, the others go on with the route as it is rather than wait.
    const bool known = known_.wait_for(lock, PROBE_WAIT, [&] { return route_ != StatisticsRoute::Probe; });
    if (!known) return StatisticsRoute::Route;
    if (route_ == StatisticsRoute::Unknown || route_ == StatisticsRoute::Probe) {
        route_ = StatisticsRoute::Probe;
        return StatisticsRoute::Probe;
    }
    return route_;
}

void StatisticsRouteMemory::settle(StatisticsRoute route) {
    {
        std::scoped_lock lock(mutex_);
        route_ = route;
    }
    known_.notify_all();
}

StatisticsRoute StatisticsRouteMemory::current() const {
    std::scoped_lock lock(mutex_);
    return route_;
}

}  // namespace vigilor
