#include "core/lookup/dispatch.hpp"

#include <map>
#include <utility>

#include "core/lookup/affiliation.hpp"
#include "core/lookup/api.hpp"
#include "core/lookup/group_names.hpp"
#include "core/lookup/pilot_ids.hpp"
#include "core/lookup/refresh_jobs.hpp"

namespace vigilor {
namespace {

// The factions' names, once a pilot of the paste is known to fight for a militia.
void name_factions(const LookupServices& services, const std::vector<PilotHandle>& ready, const ChangedFlag& changed) {
    bool militia = false;
    for (const auto& pilot : ready) militia = militia || pilot->read()->faction_id.value_or(0) != 0;
    if (militia && learn_faction_names(*services.http, services.endpoints, services.memory->factions))
        changed->store(true);
}

std::map<std::string, uint64_t> ids_by_name(const Result<IdResponse, ApiError>& answer) {
    std::map<std::string, uint64_t> ids;
    if (!answer) return ids;
    for (const auto& entry : answer->characters) ids[entry.name] = entry.id;  // later entry wins
    return ids;
}

}  // namespace

void dispatch_lookups(const LookupServices& services, DispatchInputs inputs) {
    Classified sorted = classify_pilots(std::move(inputs.pilots));
    inputs.pilots.clear();  // the jobs below copy the rest of the inputs

    // Corporations and alliances first, a thousand pilots a request, then all their names in
    // one request and one request per distinct group for its ticker, long before the
    // statistics are in: at once for the pilots whose ids are known (chat links, the
    // store), then for those just resolved. The names are asked here, so that the tickers'
    // jobs still start before the refreshes'.
    // Each pilot's affiliation is asked once a dispatch: the second request is for the pilots
    // just resolved alone, not again for those whose first request failed.
    learn_affiliations(services, sorted.ready, inputs.pilots_changed);
    if (!sorted.names.empty()) {
        const auto answer = resolve_names(*services.http, services.endpoints, sorted.names);
        std::vector<PilotHandle> resolved;
        assign_ids(std::move(sorted.unresolved), ids_by_name(answer), resolved);
        learn_affiliations(services, resolved, inputs.pilots_changed);
        sorted.ready.insert(sorted.ready.end(), resolved.begin(), resolved.end());
    }
    if (services.memory) name_factions(services, sorted.ready, inputs.pilots_changed);
    name_groups(services, GroupNaming{inputs.corporations, inputs.alliances, inputs.pilots_changed}, sorted.ready,
                inputs.multi_threaded);

    const RefreshTargets targets{inputs.corporations, inputs.alliances, inputs.ships, inputs.pilots_changed};
    if (inputs.multi_threaded) {
        submit_refreshes(services, targets, sorted.ready);
    } else {
        refresh_in_turn(services, targets, sorted.ready);
    }
}

void start_lookups(const LookupServices& services, DispatchInputs inputs) {
    inputs.pilots_changed->store(true);
    services.jobs->submit_ahead([services, in = std::move(inputs)]() mutable {
        dispatch_lookups(services, std::move(in));
    });
}

}  // namespace vigilor
