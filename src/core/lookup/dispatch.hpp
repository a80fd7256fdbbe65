#pragma once
// Lookup dispatch: one background job per accepted paste resolves names to ids and
// refreshes the pasted pilots.
#include <vector>

#include "core/records/caches.hpp"
#include "core/lookup/lookup_services.hpp"
#include "core/records/pilot.hpp"

namespace vigilor {

struct DispatchInputs {
    std::vector<PilotHandle> pilots;  // ascending name order
    SharedCorporationMap corporations;
    SharedAllianceMap alliances;
    SharedShipMap ships;
    ChangedFlag pilots_changed;
    bool multi_threaded = true;
};

// Runs the whole dispatch on the calling thread (used by the job and by tests).
void dispatch_lookups(const LookupServices& services, DispatchInputs inputs);

// Sets pilots_changed and hands dispatch_lookups to the job pool; returns at once.
void start_lookups(const LookupServices& services, DispatchInputs inputs);

}  // namespace vigilor
