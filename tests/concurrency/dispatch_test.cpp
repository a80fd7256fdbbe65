// Lookup dispatch: resolving names, assigning ids, and running the refreshes one after
// another or side by side on the job pool.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/lookup/dispatch.hpp"
#include "core/lookup/refresh.hpp"
#include "platform/job_pool.hpp"
#include "support/counting_runner.hpp"
#include "support/fake_http.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;
using testing::CountingRunner;
using testing::FakeHttp;

const std::string ESI = "https://esi.test";
const std::string ZK = "https://zkill.test";
const std::string IDS = ESI + "/universe/ids/";

std::string stats_url(uint64_t id) { return ZK + "/api/stats/characterID/" + std::to_string(id) + "/"; }

struct Board {
    std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();
    std::shared_ptr<CountingRunner> jobs = std::make_shared<CountingRunner>(std::make_shared<JobPool>());
    LookupServices services{http, jobs, Endpoints{ESI, ZK, "agent"}};
    DispatchInputs inputs{{}, make_shared_locked<CorporationMap>(), make_shared_locked<AllianceMap>(),
                          make_shared_locked<ShipMap>(), std::make_shared<std::atomic<bool>>(false), true};

    Board() {
        // Every pilot gets small statistics and empty lists.
        http->answer(IDS, "{}");
    }
    PilotHandle add(const std::string& name, uint64_t id = 0) {
        Pilot p = new_pilot(name);
        p.eve_id = id;
        auto handle = make_handle(p);
        inputs.pilots.push_back(handle);
        if (id != 0) serve(id);
        return handle;
    }
    void serve(uint64_t id) {
        http->answer(stats_url(id), R"({"shipsDestroyed":1,"info":{"corporationID":0}})");
        http->answer(ZK + "/api/losses/characterID/" + std::to_string(id) + "/", "[]");
        http->answer(ZK + "/api/kills/characterID/" + std::to_string(id) + "/", "[]");
    }
    std::vector<std::string> stats_requests() const {
        std::vector<std::string> out;
        for (const auto& url : http->urls())
            if (url.find("/api/stats/") != std::string::npos) out.push_back(url);
        return out;
    }
    std::vector<HttpRequest> id_requests() const {
        std::vector<HttpRequest> out;
        for (const auto& r : http->sent())
            if (r.url == IDS) out.push_back(r);
        return out;
    }
};

TEST(Dispatch, ResolvedNamesGetTheirIdsAndAreRefreshed) {
    for (bool multi : {false, true}) {
        Board b;
        b.inputs.multi_threaded = multi;
        auto a = b.add("Alpha One");
        auto c = b.add("Charlie");
        auto known = b.add("Bravo", 33);
        auto wrong_case = b.add("delta dawn");
        b.serve(11);
        b.serve(22);
        b.http->answer(IDS, R"({"characters":[{"id":22,"name":"Charlie"},{"id":11,"name":"Alpha One"},)"
                            R"({"id":44,"name":"Delta Dawn"},{"id":99,"name":"Alpha One"},{"id":11,"name":"Alpha One"}]})");
        dispatch_lookups(b.services, b.inputs);
        ASSERT_TRUE(b.jobs->wait_idle());
        const auto ids = b.id_requests();
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(ids[0].body, R"(["Alpha One","Charlie","delta dawn"])");
        EXPECT_EQ(a->snapshot().eve_id, 11u);  // the later of two entries wins
        EXPECT_EQ(c->snapshot().eve_id, 22u);
        EXPECT_EQ(wrong_case->snapshot().eve_id, 0u);
        EXPECT_FALSE(wrong_case->snapshot().syncd);
        for (const auto& p : {a, c, known}) EXPECT_TRUE(p->snapshot().syncd) << p->snapshot().name;
        auto stats = b.stats_requests();
        if (multi) std::sort(stats.begin(), stats.end());
        const std::vector<std::string> sorted = {stats_url(11), stats_url(22), stats_url(33)};
        const std::vector<std::string> ready_order = {stats_url(33), stats_url(11), stats_url(22)};
        EXPECT_EQ(stats, multi ? sorted : ready_order);
        EXPECT_TRUE(b.inputs.pilots_changed->load());
        EXPECT_EQ(b.jobs->submitted(), multi ? 3u : 0u);
    }
}

// ESI refuses an empty list of names (and counts it against its error limit): nothing is sent.
TEST(Dispatch, KnownIdsSendNoResolution) {
    Board b;
    b.add("Alpha", 1);
    b.add("Bravo", 2);
    dispatch_lookups(b.services, b.inputs);
    ASSERT_TRUE(b.jobs->wait_idle());
    EXPECT_TRUE(b.id_requests().empty());
    EXPECT_EQ(b.stats_requests().size(), 2u);
}

TEST(Dispatch, EmptyPasteSendsNothingAndRefreshesNothing) {
    Board b;
    dispatch_lookups(b.services, b.inputs);
    ASSERT_TRUE(b.jobs->wait_idle());
    EXPECT_TRUE(b.http->urls().empty());
    EXPECT_FALSE(b.inputs.pilots_changed->load());
}

TEST(Dispatch, UnreachableEsiLeavesNewNamesUnresolvedSilently) {
    Board b;
    b.http->fail(IDS, HttpError::Kind::Request, "connection refused");
    auto fresh = b.add("Newcomer");
    b.add("Veteran", 7);
    ::testing::internal::CaptureStdout();
    dispatch_lookups(b.services, b.inputs);
    ASSERT_TRUE(b.jobs->wait_idle());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(fresh->snapshot().eve_id, 0u);
    EXPECT_EQ(b.stats_requests(), std::vector<std::string>{stats_url(7)});
}

// The processor time `thread` has used so far.
std::chrono::nanoseconds processor_time(std::thread& thread) {
    clockid_t clock{};
    timespec used{};
    if (::pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || ::clock_gettime(clock, &used) != 0) return {};
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// A pilot another thread holds is tried again until it is free: classifying waits for a
// writer, assigning the id for a reader too. The dispatch is seen to stop at each in turn.
// While "Written" is held, the job has used a good deal of processor time only when it keeps
// trying it (everything it does before takes a moment). "Read" is classified while "Written"
// is held, so it comes first when the ids are assigned: once "Written" has its id, "Read" has
// been tried and found busy.
TEST(Dispatch, BusyPilotsAreRetriedUntilFree) {
    Board b;
    auto written = b.add("Written");
    auto read = b.add("Read");
    b.serve(5);
    b.serve(6);
    b.http->answer(IDS, R"({"characters":[{"id":5,"name":"Written"},{"id":6,"name":"Read"}]})");
    b.inputs.multi_threaded = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, names_sent = false;
    b.http->on_send([&](const HttpRequest& r) {
        if (r.url != IDS) return;
        std::lock_guard lock(mutex);
        names_sent = true;
        changed.notify_all();
    });
    const auto wait_for = [&](const bool& flag) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return flag; });
    };
    std::atomic<bool> done{false};
    std::thread job;
    {
        auto reader = read->read();  // blocks id assignment only
        {
            auto writer = written->write();  // blocks classification
            job = std::thread([&] {
                {
                    std::lock_guard lock(mutex);
                    started = true;
                    changed.notify_all();
                }
                dispatch_lookups(b.services, b.inputs);
                done = true;
            });
            EXPECT_TRUE(wait_for(started));
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (processor_time(job) < 20ms && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            EXPECT_FALSE(done.load());
            EXPECT_TRUE(b.http->urls().empty()) << "names resolved while a pilot was still being written";
        }
        // Classified now: the names go out, "Written" gets its id, and "Read" waits.
        const bool sent = wait_for(names_sent);
        EXPECT_TRUE(sent) << "the dispatch did not go on once the writer let go";
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (written->snapshot().eve_id != 5u && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(written->snapshot().eve_id, 5u);
        EXPECT_FALSE(done.load());
        EXPECT_TRUE(b.stats_requests().empty()) << "refreshed before every id was assigned";
    }
    job.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(written->snapshot().eve_id, 5u);
    EXPECT_EQ(read->snapshot().eve_id, 6u);
    EXPECT_EQ(b.stats_requests().size(), 2u);
}

// Records how many statistics requests are in flight at once; each waits a little (or,
// when `until` is given, until that many are in flight) before it is answered.
struct InFlight {
    std::mutex mutex;
    std::condition_variable changed;
    int now = 0;
    int most = 0;

    void enter(int until) {
        std::unique_lock lock(mutex);
        most = std::max(most, ++now);
        changed.notify_all();
        if (until > 0) changed.wait_for(lock, 5s, [&] { return most >= until; });
        else changed.wait_for(lock, 10ms, [] { return false; });
        --now;
    }
};

TEST(Dispatch, MultiThreadedRefreshesOverlapSingleThreadedNever) {
    for (bool multi : {false, true}) {
        Board b;
        b.inputs.multi_threaded = multi;
        for (uint64_t id = 1; id <= 6; ++id) b.add("Pilot " + std::to_string(id), id);
        auto flight = std::make_shared<InFlight>();
        b.http->on_send([flight, multi](const HttpRequest& r) {
            if (r.url.find("/api/stats/") != std::string::npos) flight->enter(multi ? 6 : 0);
        });
        dispatch_lookups(b.services, b.inputs);
        ASSERT_TRUE(b.jobs->wait_idle());
        EXPECT_EQ(flight->most, multi ? 6 : 1);
        EXPECT_EQ(b.stats_requests().size(), 6u);
    }
}

// Pasting the same Local again while a refresh waits queues nothing new for that pilot.
TEST(Dispatch, APilotQueuedOrRunningIsNotQueuedAgain) {
    Board b;
    b.add("Alpha", 1);
    b.add("Bravo", 2);
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    std::atomic<bool> holding{false};
    b.http->on_send([&](const HttpRequest& r) {
        if (r.url != stats_url(1)) return;
        holding = true;
        std::unique_lock lock(mutex);
        released.wait_for(lock, 10s, [&] { return go; });
    });
    dispatch_lookups(b.services, b.inputs);
    while (!holding) std::this_thread::yield();
    dispatch_lookups(b.services, b.inputs);  // Alpha's refresh is running, Bravo's queued or done
    {
        std::scoped_lock lock(mutex);
        go = true;
    }
    released.notify_all();
    ASSERT_TRUE(b.jobs->wait_idle());
    EXPECT_EQ(b.stats_requests().size(), 2u);
}

TEST(Dispatch, StartLookupsMarksChangedAndRunsInTheBackground) {
    Board b;
    b.add("Alpha", 1);
    start_lookups(b.services, b.inputs);
    EXPECT_TRUE(b.inputs.pilots_changed->load());
    ASSERT_TRUE(b.jobs->wait_idle());
    EXPECT_EQ(b.jobs->submitted(), 2u);  // the dispatch job and one refresh
    EXPECT_EQ(b.stats_requests().size(), 1u);
}

TEST(Dispatch, ManyPilotsShareTheMapsSafely) {
    Board b;
    for (uint64_t id = 1; id <= 40; ++id) {
        b.add("Pilot " + std::to_string(id), id);
        const std::string s = std::to_string(id);
        b.http->answer(stats_url(id), R"({"info":{"corporationID":)" + std::to_string(100 + id % 3) +
                                          R"(,"allianceID":)" + std::to_string(200 + id % 2) + "}}");
        b.http->answer(ZK + "/api/kills/characterID/" + s + "/", R"([{"killmail_id":)" + s + R"(,"zkb":{"hash":")" + testing::mail_hash(0) + R"("}}])");
        b.http->answer(ESI + "/killmails/" + s + "/" + testing::mail_hash(0) + "/",
                       R"({"victim":{},"attackers":[{"character_id":)" + s + R"(,"ship_type_id":)" +
                           std::to_string(587 + id % 4) + "}]}");
    }
    for (int corp = 100; corp < 103; ++corp)
        b.http->answer(ESI + "/corporations/" + std::to_string(corp) + "/", R"({"name":"C","ticker":"C"})");
    for (int alliance = 200; alliance < 202; ++alliance)
        b.http->answer(ESI + "/alliances/" + std::to_string(alliance) + "/", R"({"name":"A","ticker":"A"})");
    for (int type = 587; type < 591; ++type)
        b.http->answer(ESI + "/universe/types/" + std::to_string(type), R"({"name":"Ship"})");
    dispatch_lookups(b.services, b.inputs);
    ASSERT_TRUE(b.jobs->wait_idle());
    for (const auto& p : b.inputs.pilots) {
        const Pilot pilot = p->snapshot();
        EXPECT_TRUE(pilot.syncd);
        EXPECT_EQ(pilot.corp_name, "C");
        EXPECT_EQ(pilot.alliance_name, "A");
        ASSERT_EQ(pilot.recent_ships.size(), 1u);
        EXPECT_EQ(pilot.recent_ships[0].name, "Ship");
    }
    EXPECT_EQ(b.inputs.corporations->snapshot().size(), 3u);
    EXPECT_EQ(b.inputs.alliances->snapshot().size(), 2u);
    EXPECT_EQ(b.inputs.ships->snapshot().size(), 4u);
}

}  // namespace
}  // namespace vigilor
