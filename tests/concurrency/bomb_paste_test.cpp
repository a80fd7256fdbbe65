// A paste whose one pilot's statistics come as a gzip bomb (a few megabytes that decode to
// gigabytes) through the whole lookup stack against the stand-in: that pilot fails like any
// failed lookup, every other pilot completes, and the process never holds the bomb.
#include <sys/resource.h>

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

constexpr std::size_t PILOTS = 30;
const char* const BOMBED = "Pilot 00007";

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(BombPaste, TheBombedPilotFailsAndEveryOtherCompletes) {
    standin::Options options;
    options.tls = false;
    options.bomb_pilots = {BOMBED};
    auto started = standin::Standin::start(options, standin::generate_dataset(PILOTS));
    ASSERT_TRUE(started) << started.error();
    auto& stand_in = *started.value();

    const Endpoints ep{stand_in.esi_base(), stand_in.zkill_base(), "vigilor test"};
    CurlHttpOptions curl;
    curl.follow_redirects = false;
    SchedulerLimits limits;
    limits.zkill.spacing = {};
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

    const long before = peak_rss_kib();
    ::testing::internal::CaptureStdout();
    start_lookups(services, std::move(inputs));
    const bool idle = jobs->wait_idle(std::chrono::minutes(5));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const long grown_mib = (peak_rss_kib() - before) / 1024;
    ASSERT_TRUE(idle);
    stand_in.stop();

    // The direct statistics form, and the redirecting route it falls back to when that fails.
    EXPECT_GE(stand_in.counters().bombs.load(), 1u);
    EXPECT_LE(stand_in.counters().bombs.load(), 2u);
    EXPECT_NE(printed.find("zkill statresponse error: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("larger than"), std::string::npos) << printed;
    for (const auto& handle : pilots) {
        const Pilot p = handle->snapshot();
        if (p.name == BOMBED) {
            EXPECT_FALSE(p.syncd);
            EXPECT_FALSE(p.kills.has_value());
        } else {
            EXPECT_TRUE(p.syncd && p.corp_name && p.alliance_name) << p.name;
            EXPECT_EQ(p.recent_ships.size(), 5u) << p.name;
        }
    }
    std::printf("bombed paste of %zu: peak memory grew by %ld MiB\n", PILOTS, grown_mib);
    // Decoded whole the bomb is 4 GiB; the client's bound is 16 MiB. The margin covers the
    // lookups of the other pilots and what the sanitizers keep of freed memory.
    EXPECT_LT(grown_mib, 1024);
}

}  // namespace
}  // namespace vigilor
