#pragma once
// Wall-clock time in whole seconds and nanoseconds since the Unix epoch.
#include <compare>
#include <cstdint>

namespace vigilor {

struct Timestamp {
    uint64_t secs = 0;
    uint32_t nanos = 0;  // 0 to 999 999 999

    // The current time by the wall clock in use (see set_wall_clock).
    static Timestamp now();
    // The system clock's time, whatever clock is in use.
    static Timestamp system_now();
    auto operator<=>(const Timestamp&) const = default;
};

// Whole seconds from `earlier` to `later` (fractions dropped); 0 when `later` is not after `earlier`.
uint64_t whole_seconds_between(Timestamp earlier, Timestamp later);

// Where Timestamp::now reads the time. The program keeps the system clock; a benchmark may put
// a clock that runs fast in its place, so that pilots go stale within minutes. Null restores
// the system clock. Meant to be called before background work starts, and by tests.
using WallClock = Timestamp (*)();
void set_wall_clock(WallClock clock);

}  // namespace vigilor
