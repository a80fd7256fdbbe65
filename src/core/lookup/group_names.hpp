#pragma once
// Corporation and alliance names: asked once per id, kept in the run's caches, and given to
// the pilots whose group is still that id.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/lookup/lookup_services.hpp"
#include "core/records/caches.hpp"
#include "core/records/pilot.hpp"

namespace vigilor {

// A corporation's or alliance's ticker and name: from the map, else from ESI (then kept in
// the map). With `memory`, concurrent callers for one id share a single request.
std::optional<TickerName> group_names(HttpClient& http, const Endpoints& ep, LookupMemory* memory, Group group,
                                      Locked<CorporationMap>& map, uint64_t id);

// Gives the pilot the group's name, then its ticker, in two short steps, while the pilot's
// id for that group is still `id`. Returns true when the pilot took them.
bool store_group_names(const PilotHandle& pilot, Group group, uint64_t id, const TickerName& names);

// What naming the groups of a paste needs besides the services.
struct GroupNaming {
    SharedCorporationMap corporations;
    SharedAllianceMap alliances;
    ChangedFlag pilots_changed;
};

// Names the corporations and alliances of these pilots that have none yet: one question per
// group, each a job of its own when `multi_threaded`, on the calling thread otherwise.
void name_groups(const LookupServices& services, const GroupNaming& naming, const std::vector<PilotHandle>& ready,
                 bool multi_threaded);

}  // namespace vigilor
