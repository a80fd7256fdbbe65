#pragma once
// Lookup dispatch: one background job per accepted paste resolves names to ids and
// refreshes the pasted pilots.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "caches.hpp"
#include "http.hpp"
#include "jobs.hpp"
#include "pilot.hpp"

namespace vigilor {

class KillmailCache;

// Where the lookups go: service addresses, the HTTP client and the job pool.
struct Endpoints {
    std::string esi_base;
    std::string zkill_base;
    std::string user_agent;  // sent on zKillboard requests only
};

struct LookupServices {
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<JobRunner> jobs;
    Endpoints endpoints;
    // Killmails read so far in this run, shared by every refresh; none kept when null.
    std::shared_ptr<KillmailCache> killmails = nullptr;
};

// Background jobs the program's pool runs at once; more wait their turn, first in first out.
inline constexpr std::size_t POOL_JOBS_AT_ONCE = 512;

using ChangedFlag = std::shared_ptr<std::atomic<bool>>;

struct DispatchInputs {
    std::vector<PilotHandle> pilots;  // ascending name order
    SharedCorporationMap corporations;
    SharedAllianceMap alliances;
    SharedShipMap ships;
    ChangedFlag pilots_changed;
    bool multi_threaded = true;
};

// Runs the whole dispatch on the calling thread (used by the job and by tests).
void dispatch_lookups(const LookupServices& services, DispatchInputs inputs);

// Sets pilots_changed and hands dispatch_lookups to the job pool; returns at once.
void start_lookups(const LookupServices& services, DispatchInputs inputs);

}  // namespace vigilor
