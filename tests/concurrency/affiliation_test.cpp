// Whole-Local lookups against the stand-in: affiliations a thousand at a time, a refused
// batch split around its bad id, each corporation asked once, names that follow a move,
// statistics in one request each once the redirect is known, and no pilot queued twice.
// A bad id set apart is not asked again in the run.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "core/lookup/dispatch.hpp"
#include "platform/curl_http.hpp"
#include "platform/job_pool.hpp"
#include "platform/scheduler.hpp"
#include "server.hpp"
#include "support/counting_runner.hpp"

namespace vigilor {
namespace {

constexpr uint64_t BIG_CORP = 98700001;      // 300 pilots
constexpr uint64_t BIG_ALLIANCE = 99700001;
constexpr uint64_t FIRST_PILOT = 2130000001;

// 1,100 pilots: the first 300 in one corporation, the rest in ten small ones without alliance.
standin::Dataset local_of(std::size_t pilots) {
    standin::DatasetBuilder b;
    standin::add_type_catalogue(b);
    b.add_alliance(BIG_ALLIANCE, "Big Alliance", "BIGA");
    b.add_corporation(BIG_CORP, "Big Corporation", "BIGC", BIG_ALLIANCE, 300);
    for (uint64_t c = 1; c <= 10; ++c)
        b.add_corporation(BIG_CORP + c, "Small Corporation " + std::to_string(c), "S" + std::to_string(c), 0, 80);
    for (std::size_t i = 0; i < pilots; ++i) {
        standin::PilotPlan p;
        char name[32];
        std::snprintf(name, sizeof name, "Local %04zu", i);
        p.name = name;
        p.id = FIRST_PILOT + i;
        p.corporation = i < 300 ? BIG_CORP : BIG_CORP + 1 + i % 10;
        p.alliance = i < 300 ? BIG_ALLIANCE : 0;
        p.kill_refs = p.loss_refs = 1;
        p.flown = {587};
        if (i >= 300) p.faction = i % 4 == 1 ? 500002 : i % 4 == 3 ? 500011 : 0;  // Minmatar, Guristas
        b.add_pilot(p);
    }
    return b.finish();
}

// Records every request that reaches the network.
struct Recorder final : HttpClient {
    explicit Recorder(std::shared_ptr<HttpClient> next) : inner(std::move(next)) {}
    Result<HttpResponse, HttpError> send(const HttpRequest& request) override {
        {
            std::scoped_lock lock(mutex);
            sent.push_back(request);
        }
        return inner->send(request);
    }
    std::size_t count(const std::string& part) {
        std::scoped_lock lock(mutex);
        return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [&](const HttpRequest& r) {
            return r.url.find(part) != std::string::npos;
        }));
    }
    std::shared_ptr<HttpClient> inner;
    std::mutex mutex;
    std::vector<HttpRequest> sent;
};

struct Local {
    std::unique_ptr<standin::Standin> stand_in;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<testing::CountingRunner> jobs = std::make_shared<testing::CountingRunner>(std::make_shared<JobPool>());
    LookupServices services;
    DispatchInputs inputs{{}, make_shared_locked<CorporationMap>(), make_shared_locked<AllianceMap>(),
                          make_shared_locked<ShipMap>(), std::make_shared<std::atomic<bool>>(false), true};

    // With `rules`, the stand-in keeps the services' rates (a refused request is sent again).
    explicit Local(std::size_t pilots, bool rules = true) {
        standin::Options options;
        options.tls = false;
        options.rules = rules;
        auto started = standin::Standin::start(options, local_of(pilots));
        EXPECT_TRUE(started);
        stand_in = std::move(started.value());
        const Endpoints ep{stand_in->esi_base(), stand_in->zkill_base(), "vigilor test"};
        CurlHttpOptions curl;
        curl.follow_redirects = false;
        SchedulerLimits limits;
        limits.zkill.spacing = {};
        recorder = std::make_shared<Recorder>(std::make_shared<CurlHttpClient>(curl));
        services = LookupServices{std::make_shared<ScheduledHttpClient>(recorder, ep, limits), jobs, ep};
    }
    // A pilot met in a chat link: its id is known. With `fresh`, its statistics are too.
    PilotHandle add(uint64_t id, bool fresh) {
        Pilot p = new_pilot("Local " + std::to_string(id - FIRST_PILOT));
        p.eve_id = id;
        p.syncd = fresh;
        auto handle = make_handle(p);
        inputs.pilots.push_back(handle);
        return handle;
    }
    void paste() {
        dispatch_lookups(services, inputs);
        ASSERT_TRUE(jobs->wait_idle(std::chrono::minutes(3)));
    }
};

TEST(Affiliation, AWholeLocalTakesTwoRequestsAndEachCorporationIsAskedOnce) {
    Local local(1100);
    for (uint64_t i = 0; i < 1100; ++i) local.add(FIRST_PILOT + i, true);
    {
        // Stored from an earlier run: a corporation and alliance this pilot has since left.
        auto p = local.inputs.pilots[400]->write();
        p->corp_id = BIG_CORP;
        p->corp_name = "Big Corporation";
        p->corp_ticker = "BIGC";
        p->alliance_id = BIG_ALLIANCE;
        p->alliance_name = "Big Alliance";
        p->alliance_ticker = "BIGA";
    }
    local.paste();
    EXPECT_EQ(local.recorder->count("/characters/affiliation/"), 2u);
    EXPECT_EQ(local.recorder->count("/universe/ids/"), 0u);
    EXPECT_EQ(local.recorder->count("/corporations/" + std::to_string(BIG_CORP) + "/"), 1u);
    EXPECT_EQ(local.recorder->count("/corporations/"), 11u);
    EXPECT_EQ(local.recorder->count("/alliances/"), 1u);
    EXPECT_EQ(local.recorder->count("/api/"), 0u);  // statistics still fresh: zKillboard is not asked
    for (std::size_t i = 0; i < 1100; ++i) {
        const Pilot p = local.inputs.pilots[i]->snapshot();
        const bool big = i < 300;
        EXPECT_EQ(p.corp_name, big ? "Big Corporation" : "Small Corporation " + std::to_string(1 + i % 10)) << p.name;
        EXPECT_EQ(p.alliance_name, big ? std::optional<std::string>("Big Alliance") : std::nullopt) << p.name;
        EXPECT_EQ(p.alliance_ticker.has_value(), big) << p.name;
    }

    // Pasted again within the hour: nothing is asked again.
    const std::size_t before = local.recorder->count("");
    local.paste();
    EXPECT_EQ(local.recorder->count(""), before);
}

TEST(Affiliation, ABadIdIsSetApartAndTheRestAreAnswered) {
    Local local(16);
    for (uint64_t i = 0; i < 16; ++i) local.add(FIRST_PILOT + i, true);
    auto stranger = local.add(98700001, true);  // a corporation's id where a character's should be
    local.paste();
    const std::size_t asked = local.recorder->count("/characters/affiliation/");
    EXPECT_GE(asked, 3u);
    EXPECT_LE(asked, 1u + 2u * 5u);  // halving 17 ids: at most two requests a level
    for (std::size_t i = 0; i < 16; ++i) EXPECT_TRUE(local.inputs.pilots[i]->snapshot().corp_name) << i;
    EXPECT_EQ(stranger->snapshot().corp_id, 0u);
    EXPECT_EQ(local.stand_in->counters().status_420.load(), 0u);

    // Pasted again: the others are fresh, and the bad id is not asked again in this run.
    local.paste();
    EXPECT_EQ(local.recorder->count("/characters/affiliation/"), asked);
}

// The militias come with the affiliations; the factions' names are asked once for the run.
TEST(Affiliation, MilitiasComeWithTheAffiliationsAndTheirNamesOnce) {
    Local local(308);
    for (uint64_t i = 300; i < 308; ++i) local.add(FIRST_PILOT + i, true);
    local.paste();
    for (std::size_t i = 0; i < 8; ++i) {
        const uint64_t want = i % 4 == 1 ? 500002 : i % 4 == 3 ? 500011 : 0;
        EXPECT_EQ(local.inputs.pilots[i]->snapshot().faction_id, want) << i;
    }
    EXPECT_EQ(local.recorder->count("/universe/factions/"), 1u);
    const FactionNames names = local.services.memory->factions.names();
    EXPECT_EQ(names.at(500002), "Minmatar Republic");
    EXPECT_EQ(names.at(500011), "Guristas Pirates");
    // Two hours later the first pilot shows a militia it has since left.
    local.inputs.pilots[0]->write()->faction_id = 500002;
    local.services.memory->affiliations.remember(FIRST_PILOT + 300, Affiliation{BIG_CORP + 1, 0, 500002},
                                                 AffiliationMemory::Clock::now() - std::chrono::hours(2));
    local.paste();
    EXPECT_EQ(local.inputs.pilots[0]->snapshot().faction_id, 0u);  // has left the militia
    EXPECT_EQ(local.recorder->count("/universe/factions/"), 1u);
}

// The first statistics request follows the redirect; the later ones ask its target directly.
TEST(Affiliation, LaterStatisticsTakeOneRequestEach) {
    Local local(6, false);
    local.inputs.multi_threaded = false;
    for (uint64_t i = 0; i < 6; ++i) local.add(FIRST_PILOT + i, false);
    local.paste();
    EXPECT_EQ(local.recorder->count("/api/stats/"), 7u);
    EXPECT_EQ(local.recorder->count("/kills/"), 6u + 6u);  // statistics targets and kill lists
    for (const auto& p : local.inputs.pilots) EXPECT_TRUE(p->snapshot().syncd);
}

}  // namespace
}  // namespace vigilor
