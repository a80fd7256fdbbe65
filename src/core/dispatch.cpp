#include "dispatch.hpp"

#include <map>
#include <thread>
#include <utility>

#include "api.hpp"
#include "refresh.hpp"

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

}  // namespace

void dispatch_lookups(const LookupServices& services, DispatchInputs inputs) {
    Classified sorted = classify(std::move(inputs.pilots));
    const auto answer = resolve_names(*services.http, services.endpoints, sorted.names);
    assign_ids(std::move(sorted.unresolved), ids_by_name(answer), sorted.ready);

    // More pilots than the pool runs at once: each refresh hands its losses and kills on as
    // a job of its own at the back of the pool's line, so that every pilot's statistics come
    // before the lists of the first ones instead of waiting for whole refreshes to end.
    const bool split = sorted.ready.size() > POOL_JOBS_AT_ONCE;
    for (auto& pilot : sorted.ready) {
        inputs.pilots_changed->store(true);
        if (inputs.multi_threaded) {
            services.jobs->submit([services, pilot, corporations = inputs.corporations,
                                   alliances = inputs.alliances, ships = inputs.ships,
                                   changed = inputs.pilots_changed, split] {
                KillmailCache* kept = services.killmails.get();
                if (!split) {
                    refresh_pilot(*services.http, services.endpoints, pilot, corporations, alliances, ships,
                                  changed, kept);
                    return;
                }
                if (!refresh_statistics(*services.http, services.endpoints, pilot, corporations, alliances))
                    return;
                services.jobs->submit([services, pilot, ships, changed, kept] {
                    refresh_recent(*services.http, services.endpoints, pilot, ships, changed, kept);
                });
            });
        } else {
            refresh_pilot(*services.http, services.endpoints, pilot, inputs.corporations, inputs.alliances,
                          inputs.ships, inputs.pilots_changed, services.killmails.get());
        }
    }
}

void start_lookups(const LookupServices& services, DispatchInputs inputs) {
    inputs.pilots_changed->store(true);
    services.jobs->submit([services, in = std::move(inputs)]() mutable {
        dispatch_lookups(services, std::move(in));
    });
}

}  // namespace vigilor
