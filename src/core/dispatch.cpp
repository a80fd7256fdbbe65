#include "dispatch.hpp"

#include <map>
#include <thread>
#include <utility>

#include "affiliation.hpp"
#include "api.hpp"
#include "refresh.hpp"
#include "refresh_line.hpp"
#include "universe_names.hpp"

namespace vigilor {
namespace {

struct Classified {
    std::vector<PilotHandle> ready;
    std::vector<PilotHandle> unresolved;
    std::vector<std::string> names;  // of the unresolved pilots, in the same order
};

// Sorts the pilots into those with an id and those without, never waiting for a lock:
// a pilot being written is left for the next pass.
Classified classify(std::vector<PilotHandle> pending) {
    Classified out;
    while (!pending.empty()) {
        std::vector<PilotHandle> busy;
        for (auto& handle : pending) {
            auto pilot = handle->try_read();
            if (!pilot) {
                busy.push_back(std::move(handle));
                continue;
            }
            if ((*pilot)->eve_id != 0) {
                pilot.reset();
                out.ready.push_back(std::move(handle));
            } else {
                out.names.push_back((*pilot)->name);
                pilot.reset();
                out.unresolved.push_back(std::move(handle));
            }
        }
        pending = std::move(busy);
        if (!pending.empty()) std::this_thread::yield();
    }
    return out;
}

std::map<std::string, uint64_t> ids_by_name(const Result<IdResponse, ApiError>& answer) {
    std::map<std::string, uint64_t> ids;
    if (!answer) return ids;
    for (const auto& entry : answer->characters) ids[entry.name] = entry.id;  // later entry wins
    return ids;
}

// Gives each unresolved pilot the id ESI returned under exactly its name; the resolved
// ones join `ready`. Busy pilots are retried in further passes.
void assign_ids(std::vector<PilotHandle> pending, const std::map<std::string, uint64_t>& ids,
                std::vector<PilotHandle>& ready) {
    while (!pending.empty()) {
        std::vector<PilotHandle> busy;
        for (auto& handle : pending) {
            auto pilot = handle->try_write();
            if (!pilot) {
                busy.push_back(std::move(handle));
                continue;
            }
            auto found = ids.find((*pilot)->name);
            if (found == ids.end()) continue;
            (*pilot)->eve_id = found->second;
            pilot.reset();
            ready.push_back(std::move(handle));
        }
        pending = std::move(busy);
        if (!pending.empty()) std::this_thread::yield();
    }
}

// The corporations and alliances of these pilots from ESI, for those whose affiliation was
// not learned within the hour; stored into the pilots at once.
void learn_affiliations(const LookupServices& services, const std::vector<PilotHandle>& ready,
                        const ChangedFlag& pilots_changed) {
    LookupMemory& memory = *services.memory;
    std::map<uint64_t, std::vector<PilotHandle>> by_id;
    for (const auto& handle : ready) {
        const uint64_t id = handle->read()->eve_id;
        if (!memory.affiliation_fresh(id)) by_id[id].push_back(handle);
    }
    if (by_id.empty()) return;
    std::vector<uint64_t> ids;
    for (const auto& entry : by_id) ids.push_back(entry.first);
    for (const auto& entry : ask_affiliations(*services.http, services.endpoints, ids)) {
        auto found = by_id.find(entry.character_id);
        if (found == by_id.end()) continue;
        const Affiliation affiliation{entry.corporation_id, entry.alliance_id.value_or(0)};
        memory.remember_affiliation(entry.character_id, affiliation);
        for (const auto& pilot : found->second)
            apply_affiliation(*pilot->write(), affiliation.corporation_id, affiliation.alliance_id);
    }
    pilots_changed->store(true);
}

// The pilots whose corporation or alliance name or ticker is missing, by group and id.
PilotsByGroup missing_names(const std::vector<PilotHandle>& ready) {
    PilotsByGroup members;
    for (const auto& handle : ready) {
        auto p = handle->read();
        if (p->corp_id != 0 && (!p->corp_name || !p->corp_ticker))
            members[{Group::Corporation, p->corp_id}].push_back(handle);
        if (p->alliance_id != 0 && (!p->alliance_name || !p->alliance_ticker))
            members[{Group::Alliance, p->alliance_id}].push_back(handle);
    }
    return members;
}

// Asks for one group's names (once, whoever else wants them) and gives them to its pilots.
void name_group(const LookupServices& services, const DispatchInputs& inputs, Group group, uint64_t id,
                const std::vector<PilotHandle>& pilots) {
    auto& map = group == Group::Corporation ? *inputs.corporations : *inputs.alliances;
    const auto names = group_names(*services.http, services.endpoints, services.memory.get(), group, map, id);
    if (!names) return;
    for (const auto& pilot : pilots) store_group_names(pilot, group, id, *names);
    inputs.pilots_changed->store(true);
}

// Every group's name at once, then each group's own record for its ticker, in the order
// name_groups_at_once gives.
void name_groups(const LookupServices& services, const DispatchInputs& inputs, PilotsByGroup members) {
    if (members.empty()) return;
    const auto order = name_groups_at_once(*services.http, services.endpoints, members, *inputs.corporations,
                                           *inputs.alliances);
    inputs.pilots_changed->store(true);
    for (const auto& key : order) {
        auto pilots = std::move(members[key]);
        if (inputs.multi_threaded) {
            services.jobs->submit([services, inputs, key, pilots = std::move(pilots)] {
                name_group(services, inputs, key.first, key.second, pilots);
            });
        } else {
            name_group(services, inputs, key.first, key.second, pilots);
        }
    }
}

}  // namespace

void dispatch_lookups(const LookupServices& services, DispatchInputs inputs) {
    Classified sorted = classify(std::move(inputs.pilots));
    inputs.pilots.clear();  // the jobs below copy the rest of the inputs

    // Corporations and alliances first, a thousand pilots a request, then all their names in
    // one request and one request per distinct group for its ticker, long before the
    // statistics are in: at once for the pilots whose ids are known (chat links, the
    // store), then for those just resolved.
    learn_affiliations(services, sorted.ready, inputs.pilots_changed);
    if (!sorted.names.empty()) {
        const auto answer = resolve_names(*services.http, services.endpoints, sorted.names);
        assign_ids(std::move(sorted.unresolved), ids_by_name(answer), sorted.ready);
        learn_affiliations(services, sorted.ready, inputs.pilots_changed);
    }
    // One round trip for every group's name, here, so that the tickers' jobs below still
    // start before the refreshes'.
    name_groups(services, inputs, missing_names(sorted.ready));

    LookupMemory& memory = *services.memory;
    if (!inputs.multi_threaded) {
        for (auto& pilot : sorted.ready) {
            if (!memory.claim_refresh(pilot)) continue;  // already queued or running elsewhere
            inputs.pilots_changed->store(true);
            RankedHttp http(*services.http, threat_rank_of(pilot));
            refresh_pilot(http, services.endpoints, pilot, inputs.corporations, inputs.alliances, inputs.ships,
                          inputs.pilots_changed, services.killmails.get(), services.memory.get());
            memory.release_refresh(pilot);
        }
        return;
    }

    // One job per pilot; each takes the most threatening pilot waiting when it starts, and
    // its requests keep that pilot's rank while they wait for their turn. More pilots than
    // the pool runs at once: each refresh hands its losses and kills on as a job of its own
    // at the back of the pool's line, so that every pilot's statistics come before the lists
    // of the first ones instead of waiting for whole refreshes to end.
    std::size_t queued = 0;
    for (auto& pilot : sorted.ready) {
        if (!memory.claim_refresh(pilot)) continue;  // a refresh is queued or running already
        inputs.pilots_changed->store(true);
        memory.statistics_line.push(pilot);
        ++queued;
    }
    const bool split = queued > POOL_JOBS_AT_ONCE;
    for (std::size_t i = 0; i < queued; ++i) {
        services.jobs->submit([services, inputs, split] {
            LookupMemory& run = *services.memory;
            auto pilot = run.statistics_line.take();
            if (!pilot) return;
            RankedHttp http(*services.http, threat_rank_of(*pilot));
            KillmailCache* kept = services.killmails.get();
            if (!split) {
                refresh_pilot(http, services.endpoints, *pilot, inputs.corporations, inputs.alliances, inputs.ships,
                              inputs.pilots_changed, kept, &run);
                run.release_refresh(*pilot);
                return;
            }
            if (!refresh_statistics(http, services.endpoints, *pilot, inputs.corporations, inputs.alliances,
                                    &run)) {
                run.release_refresh(*pilot);
                return;
            }
            run.recent_line.push(*pilot);
            services.jobs->submit([services, inputs, kept] {
                LookupMemory& later = *services.memory;
                auto next = later.recent_line.take();
                if (!next) return;
                RankedHttp ranked(*services.http, threat_rank_of(*next));
                refresh_recent(ranked, services.endpoints, *next, inputs.ships, inputs.pilots_changed, kept, &later);
                later.release_refresh(*next);
            });
        });
    }
}

void start_lookups(const LookupServices& services, DispatchInputs inputs) {
    inputs.pilots_changed->store(true);
    services.jobs->submit([services, in = std::move(inputs)]() mutable {
        dispatch_lookups(services, std::move(in));
    });
}

}  // namespace vigilor
