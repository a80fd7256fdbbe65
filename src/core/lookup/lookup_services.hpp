#pragma once
// Where the lookups go and what they share for the whole run: service addresses, the HTTP
// client, the job pool, the killmails read so far and what the run has learned.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "core/lookup/http.hpp"
#include "core/records/jobs.hpp"
#include "core/lookup/lookup_memory.hpp"

namespace vigilor {

class KillmailCache;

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
    // Affiliations, names asked for, refreshes under way: kept for the run, never saved.
    std::shared_ptr<LookupMemory> memory = std::make_shared<LookupMemory>();
};

// Background jobs the program's pool runs at once; more wait their turn, first in first out.
inline constexpr std::size_t POOL_JOBS_AT_ONCE = 512;

using ChangedFlag = std::shared_ptr<std::atomic<bool>>;

}  // namespace vigilor
