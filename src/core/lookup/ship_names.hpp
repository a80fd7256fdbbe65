#pragma once
// Ship types' names: from the ship map, else from ESI, kept in the map. With the run's
// memory, one refresh at a time asks about a type and the others wait for its answer; a type
// ESI refused on its own (404) shows its number for the rest of the run, and one whose
// question failed otherwise is asked again by a later refresh.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/lookup/http.hpp"
#include "core/lookup/lookup_services.hpp"
#include "core/records/caches.hpp"
#include "core/records/pilot.hpp"

namespace vigilor {

// One type, by its own address; a type without a name shows its number.
Ship ship_named(HttpClient& http, const Endpoints& ep, Locked<ShipMap>& ships, uint64_t type_id,
                LookupMemory* memory);

// The names ESI gives for these types (distinct, unknown to the map), by ids-to-names: the
// types no other refresh is asking go in one request; each type another refresh is asking is
// then awaited (never while this caller holds a turn of its own) and taken from the map, or
// asked alone when the wait ran out. Types without a name have no entry.
std::map<uint64_t, std::string> name_ship_types(HttpClient& http, const Endpoints& ep, Locked<ShipMap>& ships,
                                                const std::vector<uint64_t>& types, LookupMemory* memory);

}  // namespace vigilor
