// The chaos run of the lookup stack: pastes go through dispatch, the job pool, the request
// scheduler and curl to the stand-in while it injects faults drawn from a printed seed
// (resets, stalls, dripping and stopping bodies, truncated and garbled JSON, 5xx bursts, 429
// and 420 storms, redirect loops, a wrong content encoding) under the services' rules. After
// each round the faults stop and the same pilots are looked up again: every pilot then
// completes, and ESI never refused anything because of our own errors.
// VIGILOR_CHAOS_SEED and VIGILOR_CHAOS_ROUNDS override the seed and the number of rounds
// (scripts/chaos.sh runs hundreds).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/records/diagnostics.hpp"
#include "core/lookup/dispatch.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "platform/curl_http.hpp"
#include "platform/job_pool.hpp"
#include "platform/scheduler.hpp"
#include "server.hpp"
#include "support/counting_runner.hpp"

namespace vigilor {
namespace {

constexpr std::size_t PILOTS = 60;
constexpr int SPEED_UP = 4;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

TEST(Chaos, AfterTheFaultsStopEveryPilotCompletes) {
    const std::uint64_t seed = env_number("VIGILOR_CHAOS_SEED", 20261216);
    const std::uint64_t rounds = env_number("VIGILOR_CHAOS_ROUNDS", 2);
    std::printf("chaos seed %llu, %llu rounds\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(rounds));
    std::fflush(stdout);

    standin::Options options;
    options.tls = false;
    options.rules = true;
    options.zkill_rate = 10.0 * SPEED_UP;
    options.esi_rate = 100.0 * SPEED_UP;
    options.chaos_seed = seed;
    options.chaos_percent = 20;
    auto started = standin::Standin::start(options, standin::generate_dataset(PILOTS));
    ASSERT_TRUE(started) << started.error();
    auto& stand_in = *started.value();

    const Endpoints ep{stand_in.esi_base(), stand_in.zkill_base(), "vigilor test"};
    SchedulerLimits limits;
    limits.zkill.spacing = ZKILL_SPACING / SPEED_UP;
    CurlHttpOptions curl;
    curl.follow_redirects = false;
    auto jobs = std::make_shared<testing::CountingRunner>(std::make_shared<JobPool>());
    LookupServices services{std::make_shared<ScheduledHttpClient>(std::make_shared<CurlHttpClient>(curl), ep, limits),
                            jobs, ep, std::make_shared<KillmailCache>()};
    auto corporations = make_shared_locked<CorporationMap>();
    auto alliances = make_shared_locked<AllianceMap>();
    auto ships = make_shared_locked<ShipMap>();
    auto changed = std::make_shared<std::atomic<bool>>(false);
    set_diagnostic_sink([](std::string_view) {});  // the faults make every failure text print

    for (std::uint64_t round = 1; round <= rounds; ++round) {
        std::vector<PilotHandle> pilots;  // new pilots each round: nothing is fresh yet
        char name[32];
        for (std::size_t i = 1; i <= PILOTS; ++i) {
            std::snprintf(name, sizeof name, "Pilot %05zu", i);
            pilots.push_back(make_handle(new_pilot(name)));
        }
        auto paste = [&] {
            start_lookups(services, DispatchInputs{pilots, corporations, alliances, ships, changed, true});
            return jobs->wait_idle(std::chrono::minutes(10));
        };
        // Under faults the same paste three times, as a user pastes again when rows stay empty
        // (a failed names request alone would leave nothing else to do).
        stand_in.set_faults(true);
        for (int again = 0; again < 3; ++again)
            ASSERT_TRUE(paste()) << "round " << round << ": the lookups never ended under faults";
        stand_in.set_faults(false);
        ASSERT_TRUE(paste()) << "round " << round << ": the lookups never ended after the faults";
        for (const auto& handle : pilots) {
            const Pilot p = handle->snapshot();
            EXPECT_TRUE(p.eve_id != 0 && p.syncd && p.kills) << "round " << round << ": " << p.name;
        }
        const auto& c = stand_in.counters();
        EXPECT_EQ(c.status_420.load() - c.injected_420.load(), 0u) << "ESI refused us for our own errors";
        std::printf("round %llu: %s\n  faults: %s\n", static_cast<unsigned long long>(round),
                    stand_in.summary().c_str(), stand_in.fault_summary().c_str());
        std::fflush(stdout);
    }
    set_diagnostic_sink(nullptr);
}

}  // namespace
}  // namespace vigilor
