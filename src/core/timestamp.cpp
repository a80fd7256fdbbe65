/*
 * Reads the wall clock as seconds plus nanoseconds and measures whole seconds between two such
 * times.
 */
#include "timestamp.hpp"

#include <chrono>

namespace vigilor {

Timestamp Timestamp::now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A negative count would wrap to a huge value in the unsigned casts.
    if (ns <= 0) return {};
    return {static_cast<uint64_t>(ns / 1'000'000'000), static_cast<uint32_t>(ns % 1'000'000'000)};
}

uint64_t whole_seconds_between(Timestamp earlier, Timestamp later) {
    if (later <= earlier) return 0;
    uint64_t secs = later.secs - earlier.secs;
    // From 10.9 to 12.1 the seconds differ by 2, but only 1 whole second has passed.
    if (later.nanos < earlier.nanos) secs -= 1;
    return secs;
}

}  // namespace vigilor
