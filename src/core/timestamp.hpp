#pragma once
// Wall-clock time in whole seconds and nanoseconds since the Unix epoch.
#include <compare>
#include <cstdint>

namespace vigilor {

struct Timestamp {
    uint64_t secs = 0;
    uint32_t nanos = 0;  // 0 to 999 999 999

    static Timestamp now();
    auto operator<=>(const Timestamp&) const = default;
};

// Whole seconds from `earlier` to `later` (fractions dropped); 0 when `later` is not after `earlier`.
uint64_t whole_seconds_between(Timestamp earlier, Timestamp later);

}  // namespace vigilor
