/*
 * Fills in missing corporation and alliance names and tickers for a paste's pilots. name_groups
 * sorts the pilots by group, lets name_groups_at_once go first, then runs name_group for each key
 * of the order it returns. That step gets the names through group_names, which looks in the shared
 * map before it asks ESI, and hands them to store_group_names, which writes only to pilots whose
 * id still matches.
 */
#include "core/lookup/group_names.hpp"

#include <map>
#include <utility>

#include "core/lookup/api.hpp"
#include "core/lookup/universe_names.hpp"

namespace vigilor {
namespace {

// The pilots whose corporation or alliance name or ticker is missing, by group and id.
PilotsByGroup missing_names(const std::vector<PilotHandle>& ready) {
    PilotsByGroup members;
    for (const auto& handle : ready) {
        auto p = handle->read();
        // An id of 0 is left out, and one pilot may be listed under both its corporation and its
        // alliance.
        if (p->corp_id != 0 && (!p->corp_name || !p->corp_ticker))
            members[{Group::Corporation, p->corp_id}].push_back(handle);
        if (p->alliance_id != 0 && (!p->alliance_name || !p->alliance_ticker))
            members[{Group::Alliance, p->alliance_id}].push_back(handle);
    }
    return members;
}

// Asks for one group's names (once, whoever else wants them) and gives them to its pilots.
void name_group(const LookupServices& services, const GroupNaming& naming, Group group, uint64_t id,
                const std::vector<PilotHandle>& pilots) {
    auto& map = group == Group::Corporation ? *naming.corporations : *naming.alliances;
    const auto names = group_names(*services.http, services.endpoints, services.memory.get(), group, map, id);
    if (!names) return;
    for (const auto& pilot : pilots) store_group_names(pilot, group, id, *names);
    // Raised after the pilots are written, so whoever reacts to the flag finds the names in place.
    naming.pilots_changed->store(true);
}

}  // namespace

std::optional<TickerName> group_names(HttpClient& http, const Endpoints& ep, LookupMemory* memory, Group group,
                                      Locked<CorporationMap>& map, uint64_t id) {
    // Copies the entry out, so the read guard ends with each call and is not held when the map is
    // written below.
    const auto known = [&]() -> std::optional<TickerName> {
        auto entries = map.read();
        if (auto it = entries->find(id); it != entries->end()) return it->second;
        return std::nullopt;
    };
    if (auto found = known()) return found;
    // No finish is due on this path, because a begin that returns false has registered nothing.
    if (memory && !memory->groups.begin(group, id)) return known();  // another caller asked
    std::optional<TickerName> names = known();  // it may have arrived meanwhile
    if (!names) {
        if (auto answer = fetch_ticker_name(http, ep, group, id)) {
            names = TickerName{answer->ticker, answer->name};
            // The map is filled before finish wakes the waiting callers, because they take their
            // answer from it.
            map.write()->insert_or_assign(id, *names);
        }
    }
    if (memory) memory->groups.finish(group, id);
    return names;
}

bool store_group_names(const PilotHandle& pilot, Group group, uint64_t id, const TickerName& names) {
    const bool corp = group == Group::Corporation;
    {
        auto p = pilot->write();
        if ((corp ? p->corp_id : p->alliance_id) != id) return false;
        (corp ? p->corp_name : p->alliance_name) = names.name;
    }
    auto p = pilot->write();
    // The guard was released between the two steps, so the id is checked again to keep this ticker
    // off a pilot that has changed group meanwhile.
    if ((corp ? p->corp_id : p->alliance_id) != id) return false;
    (corp ? p->corp_ticker : p->alliance_ticker) = names.ticker;
    return true;
}

void name_groups(const LookupServices& services, const GroupNaming& naming, const std::vector<PilotHandle>& ready,
                 bool multi_threaded) {
    // Every group's name at once, then each group's own record for its ticker, in the order
    // name_groups_at_once gives.
    PilotsByGroup members = missing_names(ready);
    if (members.empty()) return;
    const auto order =
        name_groups_at_once(*services.http, services.endpoints, members, *naming.corporations, *naming.alliances);
    naming.pilots_changed->store(true);
    for (const auto& key : order) {
        auto pilots = std::move(members[key]);
        if (multi_threaded) {
            // Everything is captured by value, as the job may run after this call has returned.
            services.jobs->submit_ahead([services, naming, key, pilots = std::move(pilots)] {
                name_group(services, naming, key.first, key.second, pilots);
            });
        } else {
            name_group(services, naming, key.first, key.second, pilots);
        }
    }
}

}  // namespace vigilor
