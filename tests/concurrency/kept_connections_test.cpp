// Connections kept alive between requests, against the stand-in that keeps them as the
// services do: many requests over one connection, a connection lost while idle replaced
// without a failed request, a request that got part of an answer never sent twice, the
// lanes holding no more connections than requests they let fly, and a paste's groups
// named in one request.
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/lookup/dispatch.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "core/lookup/universe_names.hpp"
#include "platform/curl_http.hpp"
#include "platform/job_pool.hpp"
#include "platform/scheduler.hpp"
#include "server.hpp"
#include "support/counting_runner.hpp"

namespace vigilor {
namespace {

std::unique_ptr<standin::Standin> serve(standin::Options options, std::size_t pilots = 10) {
    options.tls = false;
    auto started = standin::Standin::start(options, standin::generate_dataset(pilots));
    EXPECT_TRUE(started) << (started ? "" : started.error());
    return started ? std::move(started.value()) : nullptr;
}

HttpRequest corporation(const standin::Standin& stand_in, int n) {
    return HttpRequest{"GET", stand_in.esi_base() + "/corporations/" + std::to_string(98500001 + n % 2) + "/", {}, {}};
}

TEST(KeptConnections, ManySequentialRequestsGoOverOneConnection) {
    auto stand_in = serve({});
    ASSERT_TRUE(stand_in);
    CurlHttpClient http;
    for (int i = 0; i < 40; ++i) {
        auto answer = http.send(corporation(*stand_in, i));
        ASSERT_TRUE(answer) << answer.error().description;
        EXPECT_EQ(answer->status, 200);
    }
    stand_in->stop();  // every request and connection counted
    EXPECT_EQ(http.connections_opened(), 1u);
    EXPECT_EQ(stand_in->esi_connections().opened, 1u);
    EXPECT_EQ(stand_in->esi_connections().most_requests, 40u);
    EXPECT_EQ(stand_in->counters().kept_requests.load(), 39u);
}

// A kept connection the server has closed (while it sat idle, or just as the request came)
// is replaced by a new one, and no request fails.
TEST(KeptConnections, AConnectionLostWhileIdleIsReplacedWithoutAFailure) {
    struct Case {
        const char* what;
        standin::Options::KeptFault fault;
        std::chrono::milliseconds pause;  // between the requests
        std::uint64_t resent;             // by the client itself
    };
    const Case cases[] = {
        {"closed after its idle time", standin::Options::KeptFault::None, std::chrono::milliseconds(1300), 0},
        {"reset as the request came", standin::Options::KeptFault::Drop, std::chrono::milliseconds(0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        standin::Options options;
        options.idle_close_s = 1;
        options.kept_fault = c.fault;
        auto stand_in = serve(options);
        ASSERT_TRUE(stand_in);
        CurlHttpClient http;
        for (int i = 0; i < 2; ++i) {
            if (i > 0) std::this_thread::sleep_for(c.pause);
            auto answer = http.send(corporation(*stand_in, i));
            ASSERT_TRUE(answer) << answer.error().description;
            EXPECT_EQ(answer->status, 200);
        }
        stand_in->stop();
        EXPECT_EQ(stand_in->esi_connections().opened, 2u);
        EXPECT_EQ(http.connections_opened(), 2u);
        // curl may notice the lost connection and resend on its own; either way only once.
        EXPECT_LE(http.requests_resent(), c.resent);
        EXPECT_EQ(stand_in->counters().requests.load(), 2u + (c.fault == standin::Options::KeptFault::Drop));
    }
}

TEST(KeptConnections, ARequestThatGotPartOfAnAnswerIsNotSentAgain) {
    standin::Options options;
    options.kept_fault = standin::Options::KeptFault::Cut;
    auto stand_in = serve(options);
    ASSERT_TRUE(stand_in);
    CurlHttpClient http;
    ASSERT_TRUE(http.send(corporation(*stand_in, 0)));
    auto cut = http.send(corporation(*stand_in, 1));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, HttpError::Kind::Body);
    // The next request goes on a new connection and is answered.
    auto next = http.send(corporation(*stand_in, 2));
    ASSERT_TRUE(next) << next.error().description;
    stand_in->stop();
    EXPECT_EQ(http.requests_resent(), 0u);
    EXPECT_EQ(stand_in->counters().requests.load(), 3u);
    EXPECT_EQ(stand_in->counters().kept_faults.load(), 1u);
    EXPECT_EQ(stand_in->esi_connections().opened, 2u);
}

// A paste through the whole stack: each service's connections stay within the requests its
// lane lets fly at once, and almost every request goes over a kept connection.
TEST(KeptConnections, TheLanesHoldNoMoreConnectionsThanTheirSlots) {
    constexpr std::size_t n = 60;
    auto stand_in = serve({}, n);
    ASSERT_TRUE(stand_in);
    const Endpoints ep{stand_in->esi_base(), stand_in->zkill_base(), "vigilor test"};
    SchedulerLimits limits;
    limits.zkill.spacing = {};
    CurlHttpOptions curl;
    curl.follow_redirects = false;
    auto jobs = std::make_shared<testing::CountingRunner>(std::make_shared<JobPool>());
    LookupServices services{std::make_shared<ScheduledHttpClient>(std::make_shared<CurlHttpClient>(curl), ep, limits),
                            jobs, ep, std::make_shared<KillmailCache>()};
    DispatchInputs inputs{{}, make_shared_locked<CorporationMap>(), make_shared_locked<AllianceMap>(),
                          make_shared_locked<ShipMap>(), std::make_shared<std::atomic<bool>>(false), true};
    char name[32];
    for (std::size_t i = 1; i <= n; ++i) {
        std::snprintf(name, sizeof name, "Pilot %05zu", i);
        inputs.pilots.push_back(make_handle(new_pilot(name)));
    }
    const auto pilots = inputs.pilots;
    start_lookups(services, std::move(inputs));
    ASSERT_TRUE(jobs->wait_idle(std::chrono::minutes(5)));
    for (const auto& handle : pilots) {
        const Pilot p = handle->snapshot();
        EXPECT_TRUE(p.syncd && p.corp_name && p.corp_ticker) << p.name;
    }
    stand_in->stop();
    EXPECT_LE(stand_in->zkill_connections().peak_open, limits.zkill.max_in_flight);
    EXPECT_LE(stand_in->esi_connections().peak_open, limits.esi.max_in_flight);
    const auto& c = stand_in->counters();
    EXPECT_LT(c.connections.load() * 20, c.requests.load()) << stand_in->summary();
}

// Counts the names requests that reach the network.
struct NamesCounter final : HttpClient {
    explicit NamesCounter(std::shared_ptr<HttpClient> next) : inner(std::move(next)) {}
    Result<HttpResponse, HttpError> send(const HttpRequest& request) override {
        if (request.url.find("/universe/names/") != std::string::npos) ++names;
        return inner->send(request);
    }
    std::shared_ptr<HttpClient> inner;
    std::atomic<std::uint64_t> names{0};
};

// 100 generated pilots: 11 corporations and 3 alliances. One id ESI does not know refuses
// the whole request; it is set apart by halving and the others are named all the same.
TEST(UniverseNames, OneRequestNamesAPastesGroupsWithABadIdSetApart) {
    constexpr uint64_t BAD = 98599999;
    struct Case {
        const char* what;
        bool with_bad_id;
        std::uint64_t most_requests;
    };
    const Case cases[] = {{"every id resolves", false, 1}, {"one id does not", true, 1 + 2 * 4}};
    auto stand_in = serve({}, 100);
    ASSERT_TRUE(stand_in);
    const Endpoints ep{stand_in->esi_base(), stand_in->zkill_base(), "vigilor test"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PilotsByGroup groups;
        auto add = [&](Group group, uint64_t id, std::size_t pilots) {
            for (std::size_t i = 0; i < pilots; ++i) {
                Pilot p = new_pilot("P" + std::to_string(id) + "-" + std::to_string(i));
                (group == Group::Corporation ? p.corp_id : p.alliance_id) = id;
                groups[{group, id}].push_back(make_handle(std::move(p)));
            }
        };
        for (uint64_t k = 0; k < 11; ++k) add(Group::Corporation, 98500001 + k, 1 + k % 4);
        for (uint64_t k = 0; k < 3; ++k) add(Group::Alliance, 99100001 + k, 1 + k);
        if (c.with_bad_id) add(Group::Corporation, BAD, 9);
        const Locked<CorporationMap> corporations;
        const Locked<AllianceMap> alliances;
        NamesCounter http(std::make_shared<CurlHttpClient>());
        const auto order = name_groups_at_once(http, ep, groups, corporations, alliances);

        EXPECT_GE(http.names.load(), 1u);
        EXPECT_LE(http.names.load(), c.most_requests);
        for (const auto& [key, pilots] : groups) {
            const Pilot p = pilots.front()->snapshot();
            const auto& named = key.first == Group::Corporation ? p.corp_name : p.alliance_name;
            if (key.second == BAD) {
                EXPECT_FALSE(named);
                continue;
            }
            char expected[64];
            if (key.first == Group::Corporation)
                std::snprintf(expected, sizeof expected, "Generated Corporation %04llu",
                              static_cast<unsigned long long>(key.second - 98500000));
            else
                std::snprintf(expected, sizeof expected, "Generated Alliance %03llu",
                              static_cast<unsigned long long>(key.second - 99100000));
            EXPECT_EQ(named, std::optional<std::string>(expected)) << key.second;
        }
        // Alliances first, then corporations, the most numerous first within each.
        ASSERT_EQ(order.size(), groups.size());
        EXPECT_EQ(order[0], std::make_pair(Group::Alliance, uint64_t{99100003}));
        EXPECT_EQ(order[2], std::make_pair(Group::Alliance, uint64_t{99100001}));
        EXPECT_EQ(order[3].first, Group::Corporation);
        for (std::size_t i = 4; i < order.size(); ++i)
            EXPECT_GE(groups.at(order[i - 1]).size(), groups.at(order[i]).size());
    }
}

}  // namespace
}  // namespace vigilor
