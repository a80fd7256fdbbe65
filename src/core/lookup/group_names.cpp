#include "core/lookup/group_names.hpp"

#include <map>
#include <utility>

#include "core/lookup/api.hpp"

namespace vigilor {
namespace {

// The pilots whose corporation or alliance name is missing, by group and id.
using GroupMembers = std::map<std::pair<Group, uint64_t>, std::vector<PilotHandle>>;

GroupMembers missing_names(const std::vector<PilotHandle>& ready) {
    GroupMembers members;
    for (const auto& handle : ready) {
        auto p = handle->read();
        if (p->corp_id != 0 && !p->corp_name) members[{Group::Corporation, p->corp_id}].push_back(handle);
        if (p->alliance_id != 0 && !p->alliance_name) members[{Group::Alliance, p->alliance_id}].push_back(handle);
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
    naming.pilots_changed->store(true);
}

}  // namespace

std::optional<TickerName> group_names(HttpClient& http, const Endpoints& ep, LookupMemory* memory, Group group,
                                      Locked<CorporationMap>& map, uint64_t id) {
    const auto known = [&]() -> std::optional<TickerName> {
        auto entries = map.read();
        if (auto it = entries->find(id); it != entries->end()) return it->second;
        return std::nullopt;
    };
    if (auto found = known()) return found;
    if (memory && !memory->groups.begin(group, id)) return known();  // another caller asked
    std::optional<TickerName> names = known();  // it may have arrived meanwhile
    if (!names) {
        if (auto answer = fetch_ticker_name(http, ep, group, id)) {
            names = TickerName{answer->ticker, answer->name};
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
    if ((corp ? p->corp_id : p->alliance_id) != id) return false;
    (corp ? p->corp_ticker : p->alliance_ticker) = names.ticker;
    return true;
}

void name_groups(const LookupServices& services, const GroupNaming& naming, const std::vector<PilotHandle>& ready,
                 bool multi_threaded) {
    for (auto& [group, pilots] : missing_names(ready)) {
        if (multi_threaded) {
            services.jobs->submit([services, naming, group = group, pilots = std::move(pilots)] {
                name_group(services, naming, group.first, group.second, pilots);
            });
        } else {
            name_group(services, naming, group.first, group.second, pilots);
        }
    }
}

}  // namespace vigilor
