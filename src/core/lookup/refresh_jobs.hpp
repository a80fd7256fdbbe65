#pragma once
// The refreshes of a paste's pilots: each pilot claimed once, then refreshed on the calling
// thread or by jobs of the pool, the most threatening pilot waiting first.
#include <cstddef>
#include <vector>

#include "core/lookup/lookup_services.hpp"
#include "core/records/caches.hpp"
#include "core/records/pilot.hpp"

namespace vigilor {

// What a refresh writes into besides the pilot.
struct RefreshTargets {
    SharedCorporationMap corporations;
    SharedAllianceMap alliances;
    SharedShipMap ships;
    ChangedFlag pilots_changed;
};

// Whether a paste of this many refreshes has each refresh hand its losses and kills on as a
// job of its own, behind every pilot's statistics: when there are more than the pool runs
// at once.
inline bool split_statistics_from_lists(std::size_t refreshes) { return refreshes > POOL_JOBS_AT_ONCE; }

// Refreshes these pilots one after another on the calling thread.
void refresh_in_turn(const LookupServices& services, const RefreshTargets& targets, const std::vector<PilotHandle>& pilots);

// Queues these pilots for refresh and submits one job per pilot; returns at once.
void submit_refreshes(const LookupServices& services, const RefreshTargets& targets, const std::vector<PilotHandle>& pilots);

}  // namespace vigilor
