// The refresh of one pilot against a table of canned answers.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/lookup/affiliation.hpp"
#include "core/lookup/refresh.hpp"
#include "core/view/cells.hpp"
#include "support/fake_http.hpp"

namespace vigilor {
namespace {

using testing::FakeHttp;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

const Endpoints EP{"https://esi.test", "https://zkill.test", "agent"};
const std::string ZK = "https://zkill.test";
const std::string ESI = "https://esi.test";
constexpr uint64_t ID = 90000001;

const std::string STATS = ZK + "/api/stats/characterID/90000001/";
const std::string LOSSES = ZK + "/api/losses/characterID/90000001/";
const std::string KILLS = ZK + "/api/kills/characterID/90000001/";
const std::string CORP = ESI + "/corporations/98000001/";
const std::string ALLIANCE = ESI + "/alliances/99000001/";

std::string mail_url(int id) { return ESI + "/killmails/" + std::to_string(id) + "/" + testing::mail_hash(id) + "/"; }
// The comma is added once the text is longer than its opening bracket, so an empty list gives "[]"
// and no comma leads or trails.
std::string refs(std::initializer_list<int> ids) {
    std::string out = "[";
    for (int id : ids)
        out += (out.size() > 1 ? "," : "") + std::string(R"({"killmail_id":)") + std::to_string(id) +
               R"(,"zkb":{"hash":")" + testing::mail_hash(id) + R"(","npc":false}})";
    return out + "]";
}
// A whole ESI killmail whose victim carried one item. The item's type decides whether the loss
// counts as a cyno loss.
std::string loss_with(int item) {
    return R"({"victim":{"items":[{"item_type_id":)" + std::to_string(item) + R"(}]},"attackers":[]})";
}

// Counts exact matches of the whole address, so the statistics route and its kills/ target are
// counted apart.
long sent_to(const FakeHttp& http, const std::string& url) {
    const auto urls = http.urls();
    return std::count(urls.begin(), urls.end(), url);
}

// One unresolved-to-fresh pilot with empty maps and a complete set of successful answers. A test
// sets up its case by answering or failing an address again, which replaces the answer given here,
// and then refreshes.
struct World {
    FakeHttp http;
    SharedCorporationMap corps = make_shared_locked<CorporationMap>();
    SharedAllianceMap alliances = make_shared_locked<AllianceMap>();
    SharedShipMap ships = make_shared_locked<ShipMap>();
    ChangedFlag changed = std::make_shared<std::atomic<bool>>(false);
    PilotHandle pilot;

    World() {
        Pilot p = new_pilot("Some Pilot");
        p.eve_id = ID;
        pilot = make_handle(p);
        // The average gang size has a fraction on purpose: 3.9 must be stored as 3, cut and not
        // rounded.
        http.answer(STATS, R"({"shipsDestroyed":10,"shipsLost":4,"avgGangSize":3.9,"dangerRatio":70,"gangRatio":60,)"
                           R"("info":{"corporationID":98000001,"allianceID":99000001}})");
        http.answer(CORP, R"({"name":"Corp One","ticker":"C1"})");
        http.answer(ALLIANCE, R"({"name":"Alliance One","ticker":"A1"})");
        http.answer(LOSSES, refs({1001}));
        http.answer(mail_url(1001), loss_with(28646));
        http.answer(KILLS, refs({2001, 2002}));
        // The second attacker is somebody else, so ship 600 must not turn up among the pilot's
        // ships.
        http.answer(mail_url(2001), R"({"victim":{},"attackers":[{"character_id":90000001,"ship_type_id":587},)"
                                    R"({"character_id":5,"ship_type_id":600}]})");
        // Only the first attacker counts here. The second has a ship but no character, and the
        // third is the pilot without a ship, so neither adds an entry.
        http.answer(mail_url(2002), R"({"victim":{},"attackers":[{"character_id":90000001,"ship_type_id":11567},)"
                                    R"({"ship_type_id":1},{"character_id":90000001}]})");
        http.answer(ESI + "/universe/types/587", R"({"name":"Rifter"})");
        http.answer(ESI + "/universe/types/11567", R"({"name":"Avatar"})");
    }
    // The killmail cache and the lookup memory are left out, so nothing but the pilot and the maps
    // carries over from one refresh to the next.
    bool refresh() { return refresh_pilot(http, EP, pilot, corps, alliances, ships, changed); }
    Pilot now() const { return pilot->snapshot(); }
};

TEST(Refresh, FetchesEverythingInOrderAndFillsPilotAndMaps) {
    World w;
    CaptureStdout();
    EXPECT_TRUE(w.refresh());
    EXPECT_EQ(GetCapturedStdout(), "");
    // The statistics come first because they supply the corporation and alliance ids that the next
    // two addresses are built from. Ship types come last, after both kills have been read.
    const std::vector<std::string> expected = {STATS, CORP, ALLIANCE, LOSSES, mail_url(1001), KILLS,
                                               mail_url(2001), mail_url(2002), ESI + "/universe/types/587",
                                               ESI + "/universe/types/11567"};
    EXPECT_EQ(w.http.urls(), expected);
    const Pilot p = w.now();
    EXPECT_EQ(p.kills, 10u);
    EXPECT_EQ(p.losses, 4u);
    EXPECT_EQ(p.gang_size, 3u);
    EXPECT_EQ(p.danger_ratio, 70);
    EXPECT_EQ(p.gang_ratio, 60);
    EXPECT_EQ(p.corp_id, 98000001u);
    EXPECT_EQ(p.alliance_id, 99000001u);
    EXPECT_TRUE(p.syncd);
    EXPECT_EQ(p.corp_name, "Corp One");
    EXPECT_EQ(p.corp_ticker, "C1");
    EXPECT_EQ(p.alliance_name, "Alliance One");
    EXPECT_EQ(p.alliance_ticker, "A1");
    EXPECT_TRUE(p.is_cyno);
    EXPECT_EQ(p.recent_ships, (std::vector<Ship>{{587, "Rifter"}, {11567, "Avatar"}}));
    EXPECT_TRUE(w.changed->load());
    // The names found are stored in the shared maps as well as in the pilot, which lets later
    // pilots of the same corporation or alliance skip the request.
    EXPECT_EQ(w.corps->snapshot().at(98000001), (TickerName{"C1", "Corp One"}));
    EXPECT_EQ(w.alliances->snapshot().at(99000001), (TickerName{"A1", "Alliance One"}));
    EXPECT_EQ(w.ships->snapshot(), (ShipMap{{587, "Rifter"}, {11567, "Avatar"}}));
}

TEST(Refresh, FreshnessDecidesWhetherAnythingIsFetched) {
    struct Case { bool syncd; int64_t age; bool due; };
    // The limit is 7200 seconds and is itself due. A pilot never synchronised is due whatever its
    // time says, and so is one whose last synchronisation lies in the future, as after the clock
    // was set back.
    const Case cases[] = {{true, 7199, false}, {true, 7200, true}, {true, 100000, true},
                          {false, 0, true}, {false, -5000, true}, {true, -5000, true}};
    for (const auto& c : cases) {
        World w;
        const Timestamp now = Timestamp::now();
        // The subtraction is done in signed numbers because an age of -5000 has to move the time
        // forward.
        const uint64_t secs = static_cast<uint64_t>(static_cast<int64_t>(now.secs) - c.age);
        {
            // The inner block ends the write guard before the snapshot and the refresh take the
            // same lock.
            auto p = w.pilot->write();
            p->syncd = c.syncd;
            // Keeping the nanoseconds makes the age exactly c.age at this moment. The 7199 case
            // then has a full second to run before it would become due.
            p->last_sync = Timestamp{secs, now.nanos};
        }
        const Pilot before = w.now();
        EXPECT_EQ(w.refresh(), c.due) << c.syncd << " " << c.age;
        EXPECT_EQ(!w.http.sent().empty(), c.due) << c.syncd << " " << c.age;
        if (!c.due) {
            // A refresh that is not due leaves even the time of the last synchronisation alone.
            EXPECT_EQ(w.now(), before);
            EXPECT_FALSE(w.changed->load());
        }
    }
}

// A clock put in place of the system clock decides freshness and stamps the refresh: two
// hours on, a pilot synchronised a moment ago is due and takes the clock's time.
Timestamp two_hours_on() {
    // Reads the system clock directly. Timestamp::now() goes through the clock put in place, which
    // is this function, and would call itself without end.
    Timestamp t = Timestamp::system_now();
    t.secs += 7200;
    return t;
}

TEST(Refresh, FreshnessFollowsTheWallClockInUse) {
    World w;
    {
        auto p = w.pilot->write();
        p->syncd = true;
        p->last_sync = Timestamp::now();
    }
    // Under the system clock the pilot is fresh. This shows that the refresh further down is due
    // to the new clock alone.
    EXPECT_FALSE(w.refresh());
    set_wall_clock(two_hours_on);
    // Taken while the new clock is in use, so it lies two hours ahead and a stamp from the system
    // clock would fall short of it.
    const Timestamp before = Timestamp::now();
    const bool refreshed = w.refresh();
    // The clock is shared by the whole process, so it is put back before the checks, and the
    // outcome is held in a variable until then.
    set_wall_clock(nullptr);
    EXPECT_TRUE(refreshed);
    EXPECT_GE(w.now().last_sync, before);
    EXPECT_LT(Timestamp::now(), before) << "null restores the system clock";
}

TEST(Refresh, UnresolvedPilotIsRefused) {
    World w;
    // The write guard is a temporary that ends with this statement, so the refresh below can take
    // the lock.
    w.pilot->write()->eve_id = 0;
    CaptureStderr();
    EXPECT_FALSE(w.refresh());
    EXPECT_EQ(GetCapturedStderr(), "eve_id cannot be 0\n");
    EXPECT_TRUE(w.http.sent().empty());
}

TEST(Refresh, StatisticsFailureLeavesPilotAsItWas) {
    // Without a `kind` the request succeeds and `body` is what cannot be read. `printed` is then
    // just the start of the line, as the parser's own message follows it.
    struct Case { std::optional<HttpError::Kind> kind; std::string body; std::string printed; };
    const Case cases[] = {
        {HttpError::Kind::ClientBuild, "", "client build error: no handle\n"},
        {HttpError::Kind::Request, "", "response error: no handle\n"},
        {HttpError::Kind::Body, "", "zkill statresponse error: no handle\n"},
        {std::nullopt, R"({"info":null})", "zkill statresponse error: "},
        {std::nullopt, "<html>502</html>", "zkill statresponse error: "},
    };
    for (const auto& c : cases) {
        World w;
        if (c.kind) w.http.fail(STATS, *c.kind, "no handle");
        else w.http.answer(STATS, c.body);
        const Pilot before = w.now();
        CaptureStdout();
        EXPECT_FALSE(w.refresh());
        const std::string out = GetCapturedStdout();
        // rfind from position 0 matches at the very start or not at all, so this is a prefix test.
        EXPECT_EQ(out.rfind(c.printed, 0), 0u) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(w.now(), before);
        // The statistics are the only request made: once they fail, no names and no lists are
        // asked for.
        EXPECT_EQ(w.http.sent().size(), 1u);
        EXPECT_FALSE(w.changed->load());
    }
}

TEST(Refresh, NamesComeFromTheMapsOrAreKeptOnceKnown) {
    World w;
    // The corporation is known from the shared map while the pilot has no name for it. The
    // alliance is the reverse case: known to the pilot and absent from the map.
    w.corps->write()->emplace(98000001, TickerName{"MAP", "Mapped Corp"});
    {
        auto p = w.pilot->write();
        p->alliance_id = 99000001;
        p->alliance_name = "Old Alliance";  // already known for this id: not looked up again
        p->alliance_ticker = "OLD";
    }
    w.refresh();
    for (const auto& url : w.http.urls()) {
        EXPECT_NE(url, CORP);
        EXPECT_NE(url, ALLIANCE);
    }
    const Pilot p = w.now();
    EXPECT_EQ(p.corp_name, "Mapped Corp");
    EXPECT_EQ(p.corp_ticker, "MAP");
    EXPECT_EQ(p.alliance_name, "Old Alliance");
    EXPECT_EQ(p.alliance_id, 99000001u);
}

// A pilot who moved: the names of the corporation and alliance left go with them, the new
// ones are looked up, and an alliance id of 0 leaves no alliance names behind.
TEST(Refresh, NamesFollowAChangeOfCorporationOrAlliance) {
    // An empty `corp` or `alliance` means the pilot must end without that name, not with an empty
    // one.
    struct Case { const char* info; std::optional<std::string> corp, alliance; };
    const Case cases[] = {
        {R"({"corporationID":98000001,"allianceID":99000001})", "Corp One", "Alliance One"},
        {R"({"corporationID":98000001,"allianceID":0})", "Corp One", std::nullopt},
        {R"({"corporationID":98000001})", "Corp One", std::nullopt},
        {R"({"corporationID":98000002,"allianceID":99000002})", "Old Corp", "Old Alliance"},  // unchanged ids
    };
    for (const auto& c : cases) {
        World w;
        {
            auto p = w.pilot->write();
            // The pilot starts under ids that differ from those of the first three cases. Only the
            // last case repeats them, and there the old names must survive without any request.
            p->corp_id = 98000002;
            p->corp_name = "Old Corp";
            p->corp_ticker = "OC";
            p->alliance_id = 99000002;
            p->alliance_name = "Old Alliance";
            p->alliance_ticker = "OA";
        }
        w.http.answer(STATS, std::string(R"({"info":)") + c.info + "}");
        EXPECT_TRUE(w.refresh());
        const Pilot p = w.now();
        EXPECT_EQ(p.corp_name, c.corp) << c.info;
        EXPECT_EQ(p.alliance_name, c.alliance) << c.info;
        // Name and ticker have to come and go together, or a pilot could show the ticker of an
        // alliance already left.
        EXPECT_EQ(p.alliance_ticker.has_value(), c.alliance.has_value()) << c.info;
    }
}

// ESI's affiliation wins over the statistics' info only while it is fresh (learned within
// the hour); an older one gives way to what the statistics say now.
TEST(Refresh, OnlyAFreshAffiliationWinsOverTheStatistics) {
    using namespace std::chrono_literals;
    // The limit is one hour and is itself too old: 59 minutes still wins, 60 minutes no longer
    // does.
    const struct {
        std::chrono::seconds age;
        bool affiliation_wins;
    } cases[] = {{0s, true}, {59min, true}, {60min, false}, {5h, false}};
    for (const auto& c : cases) {
        World w;
        LookupMemory memory;
        // The time of learning is passed in, shifted into the past by the case's age, so the test
        // needs no waiting.
        memory.affiliations.remember(ID, Affiliation{98000003, 0}, AffiliationMemory::Clock::now() - c.age);
        {
            auto p = w.pilot->write();
            // The pilot already stands as the affiliation left it. If the affiliation wins, the id
            // is unchanged and the name stays; if not, the id becomes 98000001, the old name goes
            // and "Corp One" is looked up.
            p->corp_id = 98000003;
            p->corp_name = "Fresh Corp";
        }
        EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
        const Pilot p = w.now();
        const auto age = std::to_string(c.age.count()) + " s";
        EXPECT_EQ(p.corp_id, c.affiliation_wins ? 98000003u : 98000001u) << age;
        EXPECT_EQ(p.corp_name, c.affiliation_wins ? "Fresh Corp" : "Corp One") << age;
        // An alliance id of 0 in a fresh affiliation is an answer in itself. It must not be filled
        // in with the 99000001 of the statistics.
        EXPECT_EQ(p.alliance_id, c.affiliation_wins ? 0u : 99000001u) << age;
        EXPECT_EQ(p.alliance_name.has_value(), !c.affiliation_wins) << age;
        // The affiliation decides about membership only. The counters come from the statistics in
        // either case.
        EXPECT_EQ(p.kills, 10u) << age;
    }
}

// A militia pilot's faction follows the statistics as the corporation does: a pilot who left
// the militia loses the mark, one who joined another gains its mark, and an unreadable
// factionID changes nothing. ESI's affiliation, where it answered, wins again.
TEST(Refresh, FactionFollowsTheStatisticsAndALeaverLosesTheMark) {
    struct Case {
        const char* member;
        // A factionID that is missing counts as 0, a pilot outside the militias. One of the wrong
        // type, as in the last case, leaves the stored faction in place.
        uint64_t want;
        const char* mark;  // the Faction cell's text; empty: no mark
    };
    const Case cases[] = {
        {R"(,"factionID":500002)", 500002, "MIN"},
        {R"(,"factionID":500011)", 500011, "GUR"},
        {R"(,"factionID":0)", 0, ""},
        {"", 0, ""},
        {R"(,"factionID":"Minmatar")", 500002, "MIN"},
    };
    for (const Case& c : cases) {
        World w;
        w.pilot->write()->faction_id = MINMATAR_REPUBLIC;
        w.http.answer(STATS, std::string(R"({"info":{"corporationID":98000001)") + c.member + "}}");
        EXPECT_TRUE(w.refresh()) << c.member;
        const Pilot p = w.now();
        EXPECT_EQ(p.faction_id, c.want) << c.member;
        const auto mark = faction_mark(p, {});
        // No mark at all is compared as an empty text, which is how the table writes it.
        EXPECT_EQ(mark ? mark->text : "", c.mark) << c.member;
    }

    World w;
    LookupMemory memory;
    // The third value is the faction. Its 0 is fresh, so it must hold against the 500002 that the
    // statistics still report.
    memory.affiliations.remember(ID, Affiliation{98000001, 99000001, 0});  // left the militia
    w.pilot->write()->faction_id = MINMATAR_REPUBLIC;
    EXPECT_TRUE(apply_faction(*w.pilot->write(), 0));  // as the affiliation stored it
    w.http.answer(STATS, R"({"info":{"corporationID":98000001,"allianceID":99000001,"factionID":500002}})");
    EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
    EXPECT_EQ(w.now().faction_id, 0u);
    // A pilot who ends without a faction gives no reason to ask for the factions' names.
    EXPECT_EQ(sent_to(w.http, ESI + "/universe/factions/"), 0);
}

// Statistics that show a militia the affiliations did not (their request failed) bring the
// factions' names, asked once for the run; a failed question is asked again later.
TEST(Refresh, AMilitiaFromTheStatisticsBringsTheFactionsNamesOnce) {
    World w;
    LookupMemory memory;
    w.http.answer(STATS, R"({"info":{"corporationID":98000001,"factionID":500010}})");
    // The first question fails. The refresh still succeeds and the memory stays empty, which
    // leaves the question open for the next refresh.
    w.http.answer(ESI + "/universe/factions/", R"({"error":"Internal error"})", 500);
    EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
    EXPECT_TRUE(memory.factions.names().empty());
    w.http.answer(ESI + "/universe/factions/", R"([{"faction_id":500010,"name":"Angel Cartel"},)"
                                               R"({"faction_id":500001,"name":"Caldari State"}])");
    // Clearing the flag makes the pilot due at once, without touching its time or the clock.
    w.pilot->write()->syncd = false;
    EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
    w.pilot->write()->syncd = false;
    EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
    // Three refreshes make two requests: the failed one and the one that answered. The third
    // refresh reads the names from the memory.
    EXPECT_EQ(sent_to(w.http, ESI + "/universe/factions/"), 2);
    const FactionNames names = memory.factions.names();
    EXPECT_EQ(names.at(ANGEL_CARTEL), "Angel Cartel");
    const auto mark = faction_mark(w.now(), names);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->text, "ANG");
    EXPECT_EQ(mark->tooltip.text, "\tAngel Cartel\t");
    EXPECT_EQ(mark->colour, faction_colours::angel);
}

// A ship type its own address could not name is listed under its number. Only ESI's 404
// keeps it from being asked again in the run; after any other failure the next refresh asks.
TEST(Refresh, AShipTypeIsAskedAgainUnlessESIRefusedIt) {
    struct Case { const char* what; long status; long asked; };
    // `asked` is the total over two refreshes, so 1 means the second one did not ask again. A
    // status of 0 stands for a request that got no answer.
    const Case cases[] = {{"404", 404, 1}, {"500", 500, 2}, {"429 given up", 429, 2}, {"time-out", 0, 2}};
    for (const Case& c : cases) {
        World w;
        LookupMemory memory;
        const std::string type = ESI + "/universe/types/587";
        if (c.status == 0) w.http.fail(type, HttpError::Kind::Request, "timeout");
        else w.http.answer(type, R"({"error":"Type not found!"})", c.status);
        for (int round = 0; round < 2; ++round) {
            // The first round leaves the pilot synchronised, so without this the second would
            // fetch nothing and each count would stay at 1.
            w.pilot->write()->syncd = false;
            EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
            EXPECT_EQ(w.now().recent_ships.front(), (Ship{587, "587"})) << c.what;
        }
        EXPECT_EQ(sent_to(w.http, type), c.asked) << c.what;
    }
}

// Two pilots flew the same hull. While the first refresh asks its name by the type's address,
// the second waits for that answer; both show the name the one request brought.
TEST(Refresh, ASecondRefreshReadsTheHullNameTheFirstOneAsked) {
    World w;
    LookupMemory memory;
    const std::string type = ESI + "/universe/types/587";
    // The mutex guards `held` and `open`. This `changed` is a condition variable local to the test
    // and has nothing to do with the flag in the world.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, open = false;
    // The hook runs in the sending thread before the answer is given, so blocking here keeps the
    // first request in flight for as long as the test needs.
    w.http.on_send([&](const HttpRequest& r) {
        if (r.url != type) return;
        std::unique_lock lock(mutex);
        // A second request for the type would pass straight through and be counted at the end, so
        // a failure shows as a count of 2 and not as a hang.
        if (held) return;  // the first ask alone is held
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    });
    Pilot twin = new_pilot("Same Hull");
    // Sharing the pilot's id lets the same statistics, lists and killmails serve both refreshes,
    // which therefore need the same hull name.
    twin.eve_id = ID;
    const PilotHandle second = make_handle(twin);
    auto refresh = [&](const PilotHandle& pilot) {
        refresh_pilot(w.http, EP, pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory);
    };
    std::thread asking([&] { refresh(w.pilot); });
    {
        std::unique_lock lock(mutex);
        // The predicate covers a notification sent before this wait began. A plain EXPECT is used
        // because returning here with a thread still joinable would end the process.
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return held; }));
    }
    // Started only once the first request is held, which fixes the roles: the first thread asks
    // and this one waits.
    std::thread waiting([&] { refresh(second); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls until the second refresh is seen waiting. The deadline turns a refresh that never
    // waits into a failed check below instead of an endless loop.
    while (memory.ship_types.waiting() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(memory.ship_types.waiting(), 1u);
    // The answer arrives while the ship map is being read elsewhere: the asker's write waits
    // for that reading, and the waiter must not wake before the name is in the map.
    std::optional<Locked<ShipMap>::ReadGuard> reading(w.ships->read());
    {
        // The flag is set under the mutex so that the held thread cannot check it, miss the
        // notification and then sleep for good.
        std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    // Gives a waiter that wakes too early the time to do so while the name is still kept out of
    // the map. It would then store the number 587 and fail the checks below.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The reading has to end before the joins. The asking thread needs the write lock to finish,
    // so joining it first would wait forever.
    reading.reset();
    asking.join();
    waiting.join();
    EXPECT_EQ(w.now().recent_ships.front(), (Ship{587, "Rifter"}));
    EXPECT_EQ(second->snapshot().recent_ships.front(), (Ship{587, "Rifter"}));
    // Together with both names being right, one request shows that the second refresh used the
    // first one's answer.
    EXPECT_EQ(sent_to(w.http, type), 1);
}

// The statistics route's target asked directly fails (a time-out, an outage): that pilot's
// statistics fail after one request, and the pilots after it ask the route as it is.
TEST(Refresh, FailedDirectStatisticsCostOneRequest) {
    for (const bool timeout : {false, true}) {
        World w;
        LookupMemory memory;
        // Settles the route before the first refresh, which makes it ask the kills/ address
        // directly instead of the statistics address.
        memory.statistics.settle(StatisticsRoute::Direct);
        if (timeout) w.http.fail(STATS + "kills/", HttpError::Kind::Request, "timeout");
        else w.http.answer(STATS + "kills/", "503 Reinforced mode, please try again later", 503);
        CaptureStdout();
        EXPECT_FALSE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
        // Only ends the capture. What is printed differs between the two failures and is not
        // compared.
        GetCapturedStdout();
        // Comparing the whole list rules out a second try at the plain route within the same
        // refresh.
        EXPECT_EQ(w.http.urls(), std::vector<std::string>{STATS + "kills/"});
        EXPECT_FALSE(w.now().syncd);
        EXPECT_EQ(memory.statistics.current(), StatisticsRoute::Route);

        // The next refresh asks the route as it is.
        EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
        // The failed refresh made exactly one request, so index 1 is the first request of this
        // one.
        EXPECT_EQ(w.http.urls().at(1), STATS);
        EXPECT_EQ(w.now().kills, 10u);
    }
}

TEST(Refresh, NoAllianceMeansNoAllianceRequest) {
    // A missing alliance id and an id of 0 have to be treated alike.
    for (const char* info : {R"({"corporationID":98000001})", R"({"corporationID":98000001,"allianceID":0})"}) {
        World w;
        // An alliance left over from before, under an id that no answer covers. It has to be
        // cleared and not looked up.
        w.pilot->write()->alliance_id = 42;
        w.http.answer(STATS, std::string(R"({"info":)") + info + "}");
        EXPECT_TRUE(w.refresh());
        for (const auto& url : w.http.urls()) EXPECT_EQ(url.find("/alliances/"), std::string::npos) << url;
        const Pilot p = w.now();
        EXPECT_EQ(p.alliance_id, 0u);
        EXPECT_FALSE(p.alliance_name);
        EXPECT_EQ(p.kills, 0u);  // absent counters store 0
        EXPECT_EQ(p.danger_ratio, 0);
    }
}

TEST(Refresh, FailedCorporationLookupLeavesNamesAbsentAndGoesOn) {
    World w;
    w.http.fail(CORP, HttpError::Kind::Request, "refused");
    CaptureStdout();
    // A name that cannot be found does not fail the refresh, and unlike a failed statistics
    // request it prints nothing.
    EXPECT_TRUE(w.refresh());
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(w.now().corp_name);
    EXPECT_FALSE(w.now().corp_ticker);
    // The failure leaves no entry in the map, where it would pass for a known name with later
    // pilots.
    EXPECT_TRUE(w.corps->snapshot().empty());
    EXPECT_EQ(w.now().alliance_name, "Alliance One");
}

TEST(Refresh, ListFailuresArePrintedAndKeepOldValues) {
    struct Case { std::string url; HttpError::Kind kind; std::string printed; };
    // The first two kinds print the same text for both lists. Only a body error tells them apart,
    // by "zkillreferror" for losses and "zkillreferror1" for kills.
    const Case cases[] = {
        {LOSSES, HttpError::Kind::ClientBuild, "client build error: boom\n"},
        {LOSSES, HttpError::Kind::Request, "response error: boom\n"},
        {LOSSES, HttpError::Kind::Body, "zkillreferror: boom\n"},
        {KILLS, HttpError::Kind::ClientBuild, "client build error: boom\n"},
        {KILLS, HttpError::Kind::Request, "response error: boom\n"},
        {KILLS, HttpError::Kind::Body, "zkillreferror1: boom\n"},
    };
    for (const auto& c : cases) {
        World w;
        {
            auto p = w.pilot->write();
            // Both values differ from what the default answers would store (true, and Rifter with
            // Avatar), so a kept value cannot be mistaken for a fetched one.
            p->is_cyno = false;
            p->recent_ships = {{670, "Capsule"}};
        }
        w.http.fail(c.url, c.kind, "boom");
        CaptureStdout();
        // The statistics arrived, so the refresh counts as done even though one list failed.
        EXPECT_TRUE(w.refresh());
        EXPECT_EQ(GetCapturedStdout(), c.printed);
        EXPECT_TRUE(w.changed->load());
        const Pilot p = w.now();
        if (c.url == LOSSES) {
            EXPECT_FALSE(p.is_cyno);
            EXPECT_EQ(p.recent_ships.size(), 2u);  // kills still fetched
        } else {
            // The losses were read before the kills list failed, so the flag is new while the
            // ships are the old ones.
            EXPECT_TRUE(p.is_cyno);
            EXPECT_EQ(p.recent_ships, (std::vector<Ship>{{670, "Capsule"}}));
        }
    }
}

TEST(Refresh, OnlyTheFirstFiveOfTwelveLossesAreFetched) {
    World w;
    w.http.answer(LOSSES, refs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    w.refresh();
    std::vector<std::string> mails;
    // The default kills 2001 and 2002 are killmail requests too, and the "/killmails/200" test
    // leaves them out. None of the losses 1 to 12 begins that way.
    for (const auto& url : w.http.urls())
        if (url.find("/killmails/") != std::string::npos && url.find("/killmails/200") == std::string::npos)
            mails.push_back(url);
    EXPECT_EQ(mails, (std::vector<std::string>{mail_url(1), mail_url(2), mail_url(3), mail_url(4), mail_url(5)}));
}

TEST(Refresh, AHashThatIsNotAKillmailHashNeverReachesAnAddress) {
    const std::string good = testing::mail_hash(1001);
    // Several of these keep the length of a good hash and change only the last character or two,
    // so a check of the length alone would let them through.
    const std::string bad[] = {
        "", good.substr(1), good + "0", good.substr(1) + "g", good.substr(2) + "/.",
        "../../../corporations/1/" + good.substr(25), good.substr(1) + "?", good.substr(1) + " ",
    };
    for (const std::string& hash : bad) {
        World w;
        // Starts as true so that the check at the end proves something: the flag is cleared only
        // if the second loss was read in spite of the first.
        w.pilot->write()->is_cyno = true;
        // The second loss is fine; the first, with the bad hash, is skipped like a failed fetch.
        w.http.answer(LOSSES, R"([{"killmail_id":1001,"zkb":{"hash":)" + nlohmann::json(hash).dump() +
                                  R"(}},{"killmail_id":1002,"zkb":{"hash":")" + testing::mail_hash(1002) + R"("}}])");
        // Item 587 is no cyno module, so this loss arrives and clears the flag.
        w.http.answer(mail_url(1002), loss_with(587));
        CaptureStdout();
        w.refresh();
        EXPECT_EQ(GetCapturedStdout(), "");
        for (const auto& url : w.http.urls()) EXPECT_EQ(url.find("/killmails/1001/"), std::string::npos) << url;
        EXPECT_FALSE(w.now().is_cyno) << hash;
    }
}

TEST(Refresh, AnEmbeddedKillmailUnderABadHashIsSkippedToo) {
    World w;
    // The embedded loss carries 28646, which would set the flag. It stays false because the hash
    // is checked before the embedded copy is used.
    w.http.answer(LOSSES, R"([{"killmail_id":1001,"zkb":{"hash":"h1001"},)"
                          R"("victim":{"items":[{"item_type_id":28646}]},"attackers":[]}])");
    w.refresh();
    EXPECT_FALSE(w.now().is_cyno);
}

TEST(Refresh, CynoFlagFollowsTheLossesThatArrived) {
    // The flag is decided by losses that arrived. If at least one was read, the result replaces
    // the old value; if none was, the old value stays, as no evidence is not evidence of none.
    struct Case { bool before; std::string losses; std::string mail; bool after; };
    const Case cases[] = {
        {false, refs({1001}), loss_with(21096), true},
        {false, refs({1001}), loss_with(52694), true},
        {true, refs({1001}), loss_with(587), false},                      // fetched, none carried: cleared
        {true, refs({1001}), R"({"victim":{},"attackers":[]})", false},   // no items at all
        {true, refs({}), loss_with(587), true},                           // nothing arrived: kept
        {true, refs({1001}), "not json", true},                           // the only killmail failed
    };
    for (const auto& c : cases) {
        World w;
        w.pilot->write()->is_cyno = c.before;
        w.http.answer(LOSSES, c.losses);
        w.http.answer(mail_url(1001), c.mail);
        CaptureStdout();
        w.refresh();
        // A killmail that cannot be read passes without a message, unlike a list that fails.
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(w.now().is_cyno, c.after) << c.mail;
    }
}

TEST(Refresh, RecentShipsFromKillsWhereThePilotFlew) {
    World w;
    w.pilot->write()->recent_ships = {{670, "Capsule"}};
    w.http.answer(KILLS, refs({2001, 2003, 2002}));
    w.http.answer(mail_url(2001), R"({"victim":{},"attackers":[{"character_id":5,"ship_type_id":600}]})");
    // A killmail that fails between two good ones must neither stop the third from being read nor
    // keep the old ships in place.
    w.http.fail(mail_url(2003), HttpError::Kind::Request, "gone");
    w.http.answer(mail_url(2002), R"({"victim":{},"attackers":[{"character_id":5,"ship_type_id":600}]})");
    EXPECT_TRUE(w.refresh());
    EXPECT_TRUE(w.now().recent_ships.empty());  // kills arrived, the pilot flew in none
}

TEST(Refresh, EveryMatchIsListedAndUnknownTypesKeepTheirNumber) {
    World w;
    // Named beforehand, so Avatar must be taken from the map, while 587 is asked for and fails.
    w.ships->write()->emplace(11567, "Avatar");
    w.http.fail(ESI + "/universe/types/587", HttpError::Kind::Request, "timeout");
    w.http.answer(mail_url(2002), R"({"victim":{},"attackers":[{"character_id":90000001,"ship_type_id":11567},)"
                                  R"({"character_id":90000001,"ship_type_id":587}]})");
    w.refresh();
    // Ships follow the order of the kills and, within one, of its attackers: 587 from kill 2001,
    // then 11567 and 587 from kill 2002. A repeated type is not merged.
    EXPECT_EQ(w.now().recent_ships, (std::vector<Ship>{{587, "587"}, {11567, "Avatar"}, {587, "587"}}));
    // The number standing in for a name is stored with the pilot only. In the map it would look
    // like a real name and end the asking.
    EXPECT_EQ(w.ships->snapshot(), (ShipMap{{11567, "Avatar"}}));
    // The cached name is not asked for; the failed one is asked once in the refresh.
    auto urls = w.http.urls();
    EXPECT_EQ(std::count(urls.begin(), urls.end(), ESI + "/universe/types/11567"), 0);
    EXPECT_EQ(std::count(urls.begin(), urls.end(), ESI + "/universe/types/587"), 1);
}

}  // namespace
}  // namespace vigilor

namespace vigilor {
namespace {

// The labels and the security status arrive with the statistics; the ships of the last 90
// days take their names from the ship map once the kills step has filled it.
TEST(Refresh, LabelsAndSecurityStatusAreStoredWithTheStatistics) {
    World w;
    w.http.answer(STATS, R"({"shipsDestroyed":10,"fc":{"level":"high","score":61},"gankerCount":14,)"
                         R"("cyno":{"count":2,"standard":2,"covert":0,"industrial":0},"bait":"malformed",)"
                         R"("recentShips":[{"shipTypeID":587,"appearances":9},{"shipTypeID":24690,"appearances":2}],)"
                         R"("info":{"corporationID":98000001,"allianceID":99000001,"secStatus":-2.35}})");
    EXPECT_TRUE(w.refresh());
    Pilot p = w.now();
    EXPECT_EQ(p.kills, 10u);
    EXPECT_TRUE(p.syncd);
    EXPECT_EQ(p.fc, (LevelLabel{"high", 61}));
    EXPECT_EQ(p.ganker_count, 14u);
    EXPECT_EQ(p.cyno, (CynoLabel{2, 2, 0, 0}));
    // The bait label has the wrong type and is left out on its own; the labels around it and the
    // statistics as a whole are still read.
    EXPECT_FALSE(p.bait);
    EXPECT_FALSE(p.awox_count);
    EXPECT_EQ(p.sec_status, -2.35);
    // 587 gets its name from the kills step. 24690 occurs in no kill and its name request brings
    // nothing, so its number is shown.
    EXPECT_EQ(p.ships_90_days, (std::vector<RecentShip>{{587, "Rifter", 9}, {24690, "24690", 2}}));

    // A later answer without the labels takes them away: the pilot no longer qualifies.
    w.pilot->write()->syncd = false;
    w.http.answer(STATS, R"({"info":{"corporationID":98000001}})");
    EXPECT_TRUE(w.refresh());
    p = w.now();
    EXPECT_FALSE(p.fc);
    EXPECT_FALSE(p.cyno);
    EXPECT_FALSE(p.ships_90_days);
    EXPECT_FALSE(p.sec_status);
}

// The ships of the last 90 days that neither the map nor the kills named are named by one
// ids-to-names request, each type once a run; a later refresh keeps the names the pilot had.
TEST(Refresh, UnnamedShipsOfTheLast90DaysAreNamedInOneRequest) {
    World w;
    LookupMemory memory;
    const std::string NAMES = ESI + "/universe/names/";
    w.http.answer(STATS, R"({"shipsDestroyed":10,"recentShips":[{"shipTypeID":24690,"appearances":4},)"
                         R"({"shipTypeID":587,"appearances":3},{"shipTypeID":17738,"appearances":1}],)"
                         R"("info":{"corporationID":98000001,"allianceID":99000001}})");
    w.http.answer(NAMES, R"([{"category":"inventory_type","id":24690,"name":"Hurricane"},)"
                         R"({"category":"inventory_type","id":17738,"name":"Machariel"}])");
    EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
    EXPECT_EQ(w.now().ships_90_days,
              (std::vector<RecentShip>{{24690, "Hurricane", 4}, {587, "Rifter", 3}, {17738, "Machariel", 1}}));
    std::vector<std::string> bodies;
    // The address is the same for any set of types, so the bodies have to be looked at to see
    // which ones were asked for.
    for (const auto& r : w.http.sent())
        if (r.url == NAMES) bodies.push_back(r.body);
    // 587 is missing because the kills step had already named it. The other two keep their order
    // from the statistics.
    EXPECT_EQ(bodies, std::vector<std::string>{"[24690,17738]"});
    EXPECT_EQ(w.ships->read()->at(17738), "Machariel");

    // Refreshed again with the map lost and ESI refusing: the names the pilot had stay.
    w.ships->write()->clear();
    // With the map empty and this answer refused, neither can supply Hurricane or Machariel again.
    w.http.answer(NAMES, R"({"error":"Ensure all IDs are valid before resolving."})", 404);
    w.pilot->write()->syncd = false;
    EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
    EXPECT_EQ(w.now().ships_90_days,
              (std::vector<RecentShip>{{24690, "Hurricane", 4}, {587, "Rifter", 3}, {17738, "Machariel", 1}}));
}

// What a failed ids-to-names request for the ships of the last 90 days leaves for later: a
// type ESI refused on its own keeps its number for the run; the types of a request that
// failed otherwise (an error, a limit given up, a time-out) are asked again by the next
// refresh.
TEST(Refresh, OnlyAShipTypeRefusedAloneStaysUnnamedForTheRun) {
    const std::string NAMES = ESI + "/universe/names/";
    const std::string REFUSED = R"({"error":"Ensure all IDs are valid before resolving."})";
    const std::string BOTH = R"([{"category":"inventory_type","id":24690,"name":"Hurricane"},)"
                             R"({"category":"inventory_type","id":17738,"name":"Machariel"}])";
    struct Answer { long status; std::string body; };  // status 0: the request timed out
    struct Case {
        const char* what;
        // The body is the key because one address serves differing lists of ids, and the first
        // case needs a different answer for each list.
        std::map<std::string, Answer> first;  // by request body; "" for any other
        std::vector<std::string> asked_later;
        const char* later_name;  // 17738's name after the next refresh
    };
    // In the first case the pair is refused, so each type is asked alone: 24690 gets its name and
    // 17738 is refused by itself, which settles it for the run. The other failures say nothing
    // about a single type, so the whole pair is asked again.
    const Case cases[] = {
        {"404 alone",
         {{"[24690,17738]", {404, REFUSED}},
          {"[24690]", {200, R"([{"category":"inventory_type","id":24690,"name":"Hurricane"}])"}},
          {"[17738]", {404, REFUSED}}},
         {},
         "17738"},
        {"500", {{"", {500, R"({"error":"Internal error"})"}}}, {"[24690,17738]"}, "Machariel"},
        {"420 given up", {{"", {420, R"({"error":"This software has exceeded the error limit for ESI."})"}}},
         {"[24690,17738]"}, "Machariel"},
        {"429 given up", {{"", {429, R"({"error":"Too many requests"})"}}}, {"[24690,17738]"}, "Machariel"},
        {"time-out", {{"", {0, ""}}}, {"[24690,17738]"}, "Machariel"},
    };
    for (const Case& c : cases) {
        World w;
        LookupMemory memory;
        w.http.answer(STATS, R"({"recentShips":[{"shipTypeID":24690,"appearances":4},)"
                             R"({"shipTypeID":17738,"appearances":1}],"info":{"corporationID":98000001}})");
        // The hook below reaches the answers through this pointer, so pointing it elsewhere
        // changes what ESI says without installing a new hook.
        const std::map<std::string, Answer>* answers = &c.first;
        // The fake keeps its answers by address, so the hook sets the right one for this body just
        // before it is given.
        w.http.on_send([&](const HttpRequest& r) {
            if (r.url != NAMES) return;
            auto it = answers->find(r.body);
            // The first case has no "" entry, so a body it does not list makes at() throw instead
            // of being answered by chance.
            const Answer& a = it != answers->end() ? it->second : answers->at("");
            if (a.status == 0) w.http.fail(NAMES, HttpError::Kind::Request, "timeout");
            else w.http.answer(NAMES, a.body, a.status);
        });
        EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
        // Marks where the second refresh begins in the log, so that its requests can be told from
        // the first one's.
        const std::size_t first_requests = w.http.sent().size();

        const std::map<std::string, Answer> later{{"", {200, BOTH}}};
        answers = &later;
        w.pilot->write()->syncd = false;
        EXPECT_TRUE(refresh_pilot(w.http, EP, w.pilot, w.corps, w.alliances, w.ships, w.changed, nullptr, &memory));
        std::vector<std::string> asked;
        const auto sent = w.http.sent();
        // Looks at the second refresh alone. For the type refused by itself the list must be
        // empty, although ESI would name it by now.
        for (std::size_t i = first_requests; i < sent.size(); ++i)
            if (sent[i].url == NAMES) asked.push_back(sent[i].body);
        EXPECT_EQ(asked, c.asked_later) << c.what;
        const auto ships = w.now().ships_90_days;
        // The ships are optional, so this stops the test before the lines below would read a
        // missing list.
        ASSERT_TRUE(ships) << c.what;
        EXPECT_EQ(ships->at(0).name, "Hurricane") << c.what;
        EXPECT_EQ(ships->at(1).name, c.later_name) << c.what;
    }
}

}  // namespace
}  // namespace vigilor
