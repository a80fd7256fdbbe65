// A paste of 300 new pilots through the whole lookup stack (dispatch, job pool, request
// scheduler, curl) against the stand-in enforcing the services' rate limits and ESI's
// error budget. Rates and the zKillboard spacing are scaled up together by the same
// factor so that the run stays short under the sanitizers; the ratio between what the
// scheduler sends and what the stand-in allows is the program's own.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/lookup/dispatch.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "platform/curl_http.hpp"
#include "platform/job_pool.hpp"
#include "platform/scheduler.hpp"
#include "server.hpp"
#include "support/counting_runner.hpp"

namespace vigilor {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t PILOTS = 300;
constexpr int SPEED_UP = 4;
constexpr double ZKILL_RATE = 10.0 * SPEED_UP;  // the stand-in's default rates, scaled
constexpr double ESI_RATE = 100.0 * SPEED_UP;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool all_synchronised(const std::vector<PilotHandle>& pilots) {
    for (const auto& p : pilots)
        if (!p->read()->syncd) return false;
    return true;
}

TEST(StandinPaste, ThreeHundredNewPilotsWithinTheRulesAndNothingRefusedTwice) {
    standin::Options options;
    options.tls = false;  // the handshakes would only add sanitizer time
    options.rules = true;
    options.zkill_rate = ZKILL_RATE;
    options.esi_rate = ESI_RATE;
    options.latency_ms = 20;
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
    DispatchInputs inputs{{}, make_shared_locked<CorporationMap>(), make_shared_locked<AllianceMap>(),
                          make_shared_locked<ShipMap>(), std::make_shared<std::atomic<bool>>(false), true};
    char name[32];
    for (std::size_t i = 1; i <= PILOTS; ++i) {
        std::snprintf(name, sizeof name, "Pilot %05zu", i);
        inputs.pilots.push_back(make_handle(new_pilot(name)));
    }
    const auto pilots = inputs.pilots;

    ::testing::internal::CaptureStdout();
    const auto start = Clock::now();
    start_lookups(services, std::move(inputs));
    double synchronised_after = -1;
    while (synchronised_after < 0 && seconds_since(start) < 600) {
        if (all_synchronised(pilots)) synchronised_after = seconds_since(start);
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool idle = jobs->wait_idle(std::chrono::minutes(10));
    const double done_after = seconds_since(start);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(idle);
    stand_in.stop();

    // Every refusal was retried: each pilot is complete and no request failure was printed.
    EXPECT_EQ(printed, "");
    for (const auto& handle : pilots) {
        const Pilot p = handle->snapshot();
        EXPECT_TRUE(p.syncd && p.eve_id != 0) << p.name;
        EXPECT_TRUE(p.corp_name && p.corp_ticker) << p.name;
        EXPECT_EQ(p.alliance_name.has_value(), p.alliance_id != 0) << p.name;
        EXPECT_EQ(p.recent_ships.size(), 5u) << p.name;
    }
    const auto& c = stand_in.counters();
    EXPECT_EQ(c.status_420.load(), 0u);
    EXPECT_LT(c.status_429.load() * 100, c.requests.load());

    // The floor: what the stand-in's rates allow for the requests the paste needs (one
    // statistics request each once the redirect has been seen, then the two lists).
    const double stats_floor = 1.0 * PILOTS / ZKILL_RATE;
    const double full_floor = std::max(3.0 * PILOTS / ZKILL_RATE, static_cast<double>(c.esi.load()) / ESI_RATE);
    std::printf("paste of %zu: all synchronised after %.1f s (floor %.1f s, %.2fx), complete after %.1f s "
                "(floor %.1f s, %.2fx); %s\n",
                PILOTS, synchronised_after, stats_floor, synchronised_after / stats_floor, done_after, full_floor,
                done_after / full_floor, stand_in.summary().c_str());
    EXPECT_LT(done_after, 10 * full_floor + 60);  // generous: only a stuck or runaway scheduler fails it
}

// Counts the killmail requests that reach the network.
struct KillmailCounter final : HttpClient {
    explicit KillmailCounter(std::shared_ptr<HttpClient> next) : inner(std::move(next)) {}
    Result<HttpResponse, HttpError> send(const HttpRequest& request) override {
        if (request.url.find("/killmails/") != std::string::npos) ++killmails;
        return inner->send(request);
    }
    std::shared_ptr<HttpClient> inner;
    std::atomic<std::uint64_t> killmails{0};
};

// The same paste with and without killmails embedded in zKillboard's lists, and again two
// hours later with the killmails kept: the pilots come out the same, and ESI is asked for
// a killmail only when it was neither embedded nor kept.
TEST(StandinPaste, EmbeddedAndKeptKillmailsChangeOnlyTheRequests) {
    constexpr std::size_t n = 30;
    struct Run {
        std::vector<Pilot> first, second;
        std::uint64_t killmails_first = 0, killmails_second = 0;
    };
    auto run = [](bool embed) {
        standin::Options options;
        options.tls = false;
        options.embed_killmails = embed;
        auto started = standin::Standin::start(options, standin::generate_dataset(n));
        EXPECT_TRUE(started);
        auto& stand_in = *started.value();
        const Endpoints ep{stand_in.esi_base(), stand_in.zkill_base(), "vigilor test"};
        CurlHttpOptions curl;
        curl.follow_redirects = false;
        SchedulerLimits limits;
        limits.zkill.spacing = {};
        auto jobs = std::make_shared<testing::CountingRunner>(std::make_shared<JobPool>());
        auto counted = std::make_shared<KillmailCounter>(std::make_shared<CurlHttpClient>(curl));
        LookupServices services{std::make_shared<ScheduledHttpClient>(counted, ep, limits), jobs, ep,
                                std::make_shared<KillmailCache>()};
        std::vector<PilotHandle> pilots;
        char name[32];
        for (std::size_t i = 1; i <= n; ++i) {
            std::snprintf(name, sizeof name, "Pilot %05zu", i);
            pilots.push_back(make_handle(new_pilot(name)));
        }
        auto paste = [&] {
            DispatchInputs inputs{pilots, make_shared_locked<CorporationMap>(), make_shared_locked<AllianceMap>(),
                                  make_shared_locked<ShipMap>(), std::make_shared<std::atomic<bool>>(false), true};
            start_lookups(services, std::move(inputs));
            EXPECT_TRUE(jobs->wait_idle(std::chrono::minutes(2)));
            std::vector<Pilot> out;
            for (const auto& p : pilots) {
                out.push_back(p->snapshot());
                out.back().last_sync = {};
                out.back().last_seen = {};
            }
            return out;
        };
        auto killmails_sent = [&] { return counted->killmails.load(); };
        Run r;
        r.first = paste();
        r.killmails_first = killmails_sent();
        for (const auto& p : pilots) p->write()->last_sync.secs -= 7200;
        r.second = paste();
        r.killmails_second = killmails_sent() - r.killmails_first;
        return r;
    };
    const Run fetched = run(false);
    const Run embedded = run(true);
    EXPECT_EQ(fetched.killmails_first, 10 * n);  // five losses and five kills each
    EXPECT_EQ(fetched.killmails_second, 0u);
    EXPECT_EQ(embedded.killmails_first + embedded.killmails_second, 0u);
    EXPECT_EQ(embedded.first, fetched.first);
    EXPECT_EQ(embedded.second, fetched.second);
    EXPECT_EQ(fetched.second, fetched.first);
    for (const auto& p : fetched.first) EXPECT_EQ(p.recent_ships.size(), 5u) << p.name;
}

}  // namespace
}  // namespace vigilor
