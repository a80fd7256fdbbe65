/*
 * Builds pilot records and their shared handles, and holds the rules for updating sightings and
 * converting gang averages.
 */
#include "core/records/pilot.hpp"

#include <cmath>
#include <limits>

namespace vigilor {

Pilot new_pilot(std::string name) {
    Pilot p;
    p.name = std::move(name);
    p.last_sync = Timestamp::now();
    p.last_seen = Timestamp::now();
    return p;
}

PilotHandle make_handle(Pilot pilot) { return make_shared_locked<Pilot>(std::move(pilot)); }

void mark_seen(Pilot& pilot, Timestamp now) {
    if (pilot.last_seen != Timestamp{}) pilot.last_seen_old = pilot.last_seen;  // zero: never seen
    pilot.last_seen = now;
}

uint64_t gang_size_from_average(double average) {
    // NaN fails every ordering test, so it is caught by name: casting it, or a value out of range,
    // is undefined.
    if (std::isnan(average) || average <= 0.0) return 0;
    // 2^64 is exactly representable; anything at or above it saturates.
    if (average >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    // 2.9 gives 2 and 0.4 gives 0.
    return static_cast<uint64_t>(average);
}

}  // namespace vigilor
