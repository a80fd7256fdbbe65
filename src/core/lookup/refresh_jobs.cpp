#include "core/lookup/refresh_jobs.hpp"

#include "core/lookup/refresh.hpp"
#include "core/lookup/refresh_line.hpp"

namespace vigilor {
namespace {

// The losses and kills of the pilot the recent line ranks first, then its claim released.
void refresh_lists(const LookupServices& services, const RefreshTargets& targets) {
    LookupMemory& memory = *services.memory;
    auto next = memory.recent_line.take();
    if (!next) return;
    RankedHttp ranked(*services.http, threat_rank_of(*next));
    refresh_recent(ranked, services.endpoints, *next, targets.ships, targets.pilots_changed, services.killmails.get(),
                   &memory);
    memory.refreshes.release(*next);
}

// The pilot the statistics line ranks first: its whole refresh, or with `split` its
// statistics, its lists following as a job at the back of the pool's line.
void refresh_next(const LookupServices& services, const RefreshTargets& targets, bool split) {
    LookupMemory& memory = *services.memory;
    auto pilot = memory.statistics_line.take();
    if (!pilot) return;
    RankedHttp http(*services.http, threat_rank_of(*pilot));
    if (!split) {
        refresh_pilot(http, services.endpoints, *pilot, targets.corporations, targets.alliances, targets.ships,
                      targets.pilots_changed, services.killmails.get(), &memory);
        memory.refreshes.release(*pilot);
        return;
    }
    if (!refresh_statistics(http, services.endpoints, *pilot, targets.corporations, targets.alliances, &memory)) {
        memory.refreshes.release(*pilot);
        return;
    }
    memory.recent_line.push(*pilot);
    services.jobs->submit([services, targets] { refresh_lists(services, targets); });
}

}  // namespace

void refresh_in_turn(const LookupServices& services, const RefreshTargets& targets, const std::vector<PilotHandle>& pilots) {
    LookupMemory& memory = *services.memory;
    for (const auto& pilot : pilots) {
        if (!memory.refreshes.claim(pilot)) continue;  // already queued or running elsewhere
        targets.pilots_changed->store(true);
        RankedHttp http(*services.http, threat_rank_of(pilot));
        refresh_pilot(http, services.endpoints, pilot, targets.corporations, targets.alliances, targets.ships,
                      targets.pilots_changed, services.killmails.get(), &memory);
        memory.refreshes.release(pilot);
    }
}

void submit_refreshes(const LookupServices& services, const RefreshTargets& targets, const std::vector<PilotHandle>& pilots) {
    // One job per pilot; each takes the most threatening pilot waiting when it starts, and
    // its requests keep that pilot's rank while they wait for their turn.
    LookupMemory& memory = *services.memory;
    std::size_t queued = 0;
    for (const auto& pilot : pilots) {
        if (!memory.refreshes.claim(pilot)) continue;  // a refresh is queued or running already
        targets.pilots_changed->store(true);
        memory.statistics_line.push(pilot);
        ++queued;
    }
    const bool split = split_statistics_from_lists(queued);
    for (std::size_t i = 0; i < queued; ++i)
        services.jobs->submit([services, targets, split] { refresh_next(services, targets, split); });
}

}  // namespace vigilor
