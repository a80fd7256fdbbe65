#include "core/lookup/ship_names.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/lookup/api.hpp"
#include "core/lookup/lookup_memory.hpp"
#include "core/lookup/universe_names.hpp"

namespace vigilor {
namespace {

std::optional<std::string> known_name(const Locked<ShipMap>& ships, uint64_t type_id) {
    auto map = ships.read();
    if (auto it = map->find(type_id); it != map->end()) return it->second;
    return std::nullopt;
}

// Without the run's memory every caller asks for itself.
ShipTypeTurn try_begin(LookupMemory* memory, uint64_t type_id) {
    return memory ? memory->ship_types.try_begin(type_id) : ShipTypeTurn::Ask;
}

void finish(LookupMemory* memory, uint64_t type_id, bool refused_alone) {
    if (memory) memory->ship_types.finish(type_id, refused_alone);
}

// One type's name from ESI's type address, kept in the map; then ends the caller's turn.
std::optional<std::string> ask_type_name(HttpClient& http, const Endpoints& ep, Locked<ShipMap>& ships,
                                         uint64_t type_id, LookupMemory* memory) {
    auto answer = fetch_type_name(http, ep, type_id);
    // The name goes into the map before the turn ends: a caller waiting for this answer
    // reads it there as soon as it wakes.
    if (answer) ships.write()->insert_or_assign(type_id, answer->name);
    finish(memory, type_id, !answer && answer.error().status == 404);
    if (!answer) return std::nullopt;
    return answer->name;
}

// Names for these types from one ids-to-names request (five at most from one pilot: well
// within one request), kept in the map and added to `named`; ends the caller's turns.
void ask_type_names(HttpClient& http, const Endpoints& ep, Locked<ShipMap>& ships, const std::vector<uint64_t>& types,
                    std::map<uint64_t, std::string>& named, LookupMemory* memory) {
    if (types.empty()) return;
    std::vector<uint64_t> refused;
    const std::vector<UniverseName> answer =
        ask_universe_names(http, ep, types, [&refused](uint64_t id) { refused.push_back(id); });
    {
        auto map = ships.write();
        for (const UniverseName& entry : answer) {
            if (entry.category != "inventory_type" || entry.name.empty()) continue;
            map->insert_or_assign(entry.id, entry.name);
            named.insert_or_assign(entry.id, entry.name);
        }
    }
    for (const uint64_t type : types)
        finish(memory, type, std::find(refused.begin(), refused.end(), type) != refused.end());
}

}  // namespace

Ship ship_named(HttpClient& http, const Endpoints& ep, Locked<ShipMap>& ships, uint64_t type_id,
                LookupMemory* memory) {
    std::optional<std::string> name = known_name(ships, type_id);
    if (!name) {
        const ShipTypeTurn turn = memory ? memory->ship_types.begin(type_id) : ShipTypeTurn::Ask;
        if (turn != ShipTypeTurn::Unnamed) name = known_name(ships, type_id);  // it may have come meanwhile
        if (turn == ShipTypeTurn::Ask && name) finish(memory, type_id, false);
        if (turn == ShipTypeTurn::Ask && !name) name = ask_type_name(http, ep, ships, type_id, memory);
    }
    return Ship{type_id, name ? std::move(*name) : std::to_string(type_id)};
}

std::map<uint64_t, std::string> name_ship_types(HttpClient& http, const Endpoints& ep, Locked<ShipMap>& ships,
                                                const std::vector<uint64_t>& types, LookupMemory* memory) {
    std::map<uint64_t, std::string> named;
    std::vector<uint64_t> mine;
    std::vector<uint64_t> theirs;
    for (const uint64_t type : types) {
        const ShipTypeTurn turn = try_begin(memory, type);
        if (turn == ShipTypeTurn::Ask) mine.push_back(type);
        if (turn == ShipTypeTurn::Asking) theirs.push_back(type);
    }
    ask_type_names(http, ep, ships, mine, named, memory);
    for (const uint64_t type : theirs) {
        const ShipTypeTurn turn = memory->ship_types.begin(type);  // only with memory
        if (turn == ShipTypeTurn::Ask) ask_type_names(http, ep, ships, {type}, named, memory);
        if (turn != ShipTypeTurn::Settled) continue;
        if (auto name = known_name(ships, type)) named.insert_or_assign(type, std::move(*name));
    }
    return named;
}

}  // namespace vigilor
