/*
 * Reads wall-clock time through a replaceable function pointer and counts the whole seconds
 * between two timestamps.
 */
#include "core/records/timestamp.hpp"

#include <atomic>
#include <chrono>

namespace vigilor {
namespace {

std::atomic<WallClock> wall_clock{nullptr};

}  // namespace

Timestamp Timestamp::now() {
    if (const WallClock clock = wall_clock.load(std::memory_order_acquire)) return clock();
    return system_now();
}

Timestamp Timestamp::system_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A clock at or before the epoch gives the zero timestamp, as the fields are unsigned.
    if (ns <= 0) return {};
    return {static_cast<uint64_t>(ns / 1'000'000'000), static_cast<uint32_t>(ns % 1'000'000'000)};
}

void set_wall_clock(WallClock clock) { wall_clock.store(clock, std::memory_order_release); }

uint64_t whole_seconds_between(Timestamp earlier, Timestamp later) {
    if (later <= earlier) return 0;
    uint64_t secs = later.secs - earlier.secs;
    // Drops the unfinished second: from 10.9 s to 12.1 s gives 2, less 1, so 1.
    if (later.nanos < earlier.nanos) secs -= 1;
    return secs;
}

}  // namespace vigilor
