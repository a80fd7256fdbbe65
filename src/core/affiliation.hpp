#pragma once
// Corporations and alliances: ESI's affiliation answers for many characters at once, the
// ids stored into pilots with their names following, and the names asked once per id.
#include <cstdint>
#include <optional>
#include <vector>

#include "api.hpp"
#include "caches.hpp"
#include "lookup_services.hpp"
#include "pilot.hpp"

namespace vigilor {

// At most this many refused affiliation requests per call of ask_affiliations: each one
// spends one of ESI's errors, and the statistics bring the ids later anyway.
inline constexpr int AFFILIATION_REFUSALS = 30;

// Sets the pilot's corporation and alliance ids. When an id changes, its name and ticker
// are dropped (to be looked up anew); an alliance id of 0 leaves them absent. Needs the
// write lock; returns true when anything changed.
bool apply_affiliation(Pilot& pilot, uint64_t corporation_id, uint64_t alliance_id);

// The affiliations of these characters, AFFILIATIONS_PER_REQUEST a request. A refused
// request (one id that is not a character refuses all) is split in halves until the ids
// ESI refuses stand alone; those, and the ids of requests that failed otherwise, have no
// entry in the answer.
std::vector<AffiliationEntry> ask_affiliations(HttpClient& http, const Endpoints& ep,
                                               const std::vector<uint64_t>& character_ids);

// A corporation's or alliance's ticker and name: from the map, else from ESI (then kept in
// the map). With `memory`, concurrent callers for one id share a single request.
std::optional<TickerName> group_names(HttpClient& http, const Endpoints& ep, LookupMemory* memory, Group group,
                                      Locked<CorporationMap>& map, uint64_t id);

// Gives the pilot the group's name, then its ticker, in two short steps, while the pilot's
// id for that group is still `id`. Returns true when the pilot took them.
bool store_group_names(const PilotHandle& pilot, Group group, uint64_t id, const TickerName& names);

}  // namespace vigilor
