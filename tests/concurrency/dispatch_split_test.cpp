// A paste larger than the pool runs at once: every pilot's statistics are asked for before
// any pilot's lists, because each refresh hands its lists on as a job at the back of the line.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "core/lookup/dispatch.hpp"
#include "support/fake_http.hpp"
#include "support/held_jobs.hpp"

namespace vigilor {
namespace {

// Runs every job, including those the jobs hand on, when asked (one generation after the
// other: first in, first out), and tells how many ran: a pool whose every thread is busy.
std::size_t run_every_job(testing::HeldJobs& jobs) {
    std::size_t ran = 0;
    while (!jobs.jobs.empty()) {
        ran += jobs.jobs.size();
        jobs.run_all();
    }
    return ran;
}

// The kind of each zKillboard request in the order sent: 's' statistics, 'l' a list.
std::string zkill_kinds(const testing::FakeHttp& http) {
    std::string kinds;
    for (const auto& url : http.urls()) {
        if (url.find("/api/stats/") != std::string::npos) kinds += 's';
        else if (url.find("/api/") != std::string::npos) kinds += 'l';
    }
    return kinds;
}

TEST(DispatchSplit, BeyondThePoolEveryPilotsStatisticsComeFirst) {
    for (std::size_t n : {POOL_JOBS_AT_ONCE, POOL_JOBS_AT_ONCE + 1}) {
        auto http = std::make_shared<testing::FakeHttp>();
        auto jobs = std::make_shared<testing::HeldJobs>();
        const Endpoints ep{"https://esi.test", "https://zkill.test", "agent"};
        DispatchInputs inputs{{}, make_shared_locked<CorporationMap>(), make_shared_locked<AllianceMap>(),
                              make_shared_locked<ShipMap>(), std::make_shared<std::atomic<bool>>(false), true};
        for (std::size_t i = 1; i <= n; ++i) {
            Pilot p = new_pilot("Pilot " + std::to_string(i));
            p.eve_id = i;
            inputs.pilots.push_back(make_handle(p));
            http->answer(ep.zkill_base + "/api/stats/characterID/" + std::to_string(i) + "/",
                         R"({"shipsDestroyed":1,"info":{"corporationID":0}})");
            http->answer(ep.zkill_base + "/api/losses/characterID/" + std::to_string(i) + "/", "[]");
            http->answer(ep.zkill_base + "/api/kills/characterID/" + std::to_string(i) + "/", "[]");
        }
        auto pilots = inputs.pilots;
        dispatch_lookups(LookupServices{http, jobs, ep}, std::move(inputs));
        const std::size_t ran = run_every_job(*jobs);

        const std::string kinds = zkill_kinds(*http);
        std::string per_pilot;
        for (std::size_t i = 0; i < n; ++i) per_pilot += "sll";
        const bool split = n > POOL_JOBS_AT_ONCE;
        EXPECT_EQ(kinds, split ? std::string(n, 's') + std::string(2 * n, 'l') : per_pilot) << n;
        EXPECT_EQ(ran, split ? 2 * n : n);
        for (const auto& p : pilots) EXPECT_TRUE(p->read()->syncd);
    }
}

}  // namespace
}  // namespace vigilor
