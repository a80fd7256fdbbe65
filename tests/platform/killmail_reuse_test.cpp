// Each killmail is read at most once: from the kill list's own entry when zKillboard
// embedded it, else from the killmails kept during the run, else from ESI.
#include <gtest/gtest.h>

#include "core/lookup/api.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "core/lookup/refresh.hpp"
#include "support/fake_http.hpp"

namespace vigilor {
namespace {

using testing::FakeHttp;

const Endpoints EP{"https://esi.test", "https://zkill.test", "agent"};
const std::string ZK = "https://zkill.test";
const std::string ESI = "https://esi.test";

std::string mail_url(int id) { return ESI + "/killmails/" + std::to_string(id) + "/" + testing::mail_hash(id) + "/"; }
std::string list_url(const char* list, uint64_t pilot) {
    return ZK + "/api/" + list + "/characterID/" + std::to_string(pilot) + "/";
}

// A loss carrying a cyno module, and a kill in which `pilot` flew a Rifter.
std::string loss_body() { return R"("victim":{"items":[{"item_type_id":28646}]},"attackers":[])"; }
// Returns bare members without the outer braces, so the same text can sit inside a list entry or
// be wrapped in braces as ESI's whole answer.
std::string kill_body(uint64_t pilot) {
    return R"("victim":{},"attackers":[{"character_id":)" + std::to_string(pilot) + R"(,"ship_type_id":587}])";
}
// One list entry; `embedded` is put beside `zkb` as newer answers do.
std::string entry(int id, const std::string& embedded = "") {
    return R"({"killmail_id":)" + std::to_string(id) + (embedded.empty() ? "" : "," + embedded) +
           R"(,"zkb":{"hash":")" + testing::mail_hash(id) + R"("}})";
}

// One run of the program in small. The ship map already names type 587, so both ways of reading a
// kill can show "Rifter" without a type request.
struct World {
    FakeHttp http;
    SharedCorporationMap corps = make_shared_locked<CorporationMap>();
    SharedAllianceMap alliances = make_shared_locked<AllianceMap>();
    SharedShipMap ships = make_shared_locked<ShipMap>(ShipMap{{587, "Rifter"}});
    ChangedFlag changed = std::make_shared<std::atomic<bool>>(false);
    KillmailCache cache;

    // A pilot whose losses list names killmail 1000 + id and kills list 2000 + id and 3000.
    PilotHandle pilot(uint64_t id, bool embedded = false) {
        http.answer(ZK + "/api/stats/characterID/" + std::to_string(id) + "/",
                    R"({"shipsDestroyed":1,"info":{"corporationID":0}})");
        // Pilot 7 gets loss 1007 and kills 2007 and 3000. Killmail 3000 is the one that different
        // pilots share.
        const int loss = 1000 + static_cast<int>(id);
        const int kill = 2000 + static_cast<int>(id);
        const std::string with_loss = embedded ? loss_body() : "";
        const std::string with_kill = embedded ? kill_body(id) : "";
        http.answer(list_url("losses", id), "[" + entry(loss, with_loss) + "]");
        http.answer(list_url("kills", id), "[" + entry(kill, with_kill) + "," + entry(3000, with_kill) + "]");
        // ESI's answers are set up even when the lists embed the killmails. A refresh that ignored
        // the embedded copy would still succeed, and only the request count would show it.
        http.answer(mail_url(loss), "{" + loss_body() + "}");
        http.answer(mail_url(kill), "{" + kill_body(id) + "}");
        // A later answer for an address replaces the earlier one. After pilot(7) and pilot(8),
        // killmail 3000 names pilot 8 alone, so a test with both must not expect it among pilot
        // 7's ships.
        http.answer(mail_url(3000), "{" + kill_body(id) + "}");
        Pilot p = new_pilot("Pilot " + std::to_string(id));
        p.eve_id = id;
        return make_handle(p);
    }
    bool refresh(const PilotHandle& p, bool keep = true) {
        // Without `keep` the refresh gets a null cache and has nowhere to keep killmails between
        // two calls.
        return refresh_pilot(http, EP, p, corps, alliances, ships, changed, keep ? &cache : nullptr);
    }
    std::size_t killmail_requests() const {
        std::size_t n = 0;
        for (const auto& url : http.urls()) n += url.find("/killmails/") != std::string::npos;
        return n;
    }
};

void two_hours_pass(const PilotHandle& p) {
    auto pilot = p->write();
    // Moves the last synchronisation back by exactly the refresh interval, which is enough to be
    // due. The write guard ends with the function, before the next refresh needs the pilot.
    pilot->last_sync.secs -= REFRESH_INTERVAL;
}

TEST(KillmailReuse, EmbeddedOrKeptKillmailsGiveTheSamePilotWithoutEsi) {
    // `first` counts the requests of the first refresh and `again` those the second one adds.
    // Three stands for one loss and two kills.
    struct Case { const char* name; bool embedded; bool keep; std::size_t first, again; };
    const Case cases[] = {{"fetched every time", false, false, 3, 3},
                          {"kept for the run", false, true, 3, 0},
                          {"embedded in the lists", true, false, 0, 0}};
    for (const auto& c : cases) {
        World w;
        auto p = w.pilot(7, c.embedded);
        ASSERT_TRUE(w.refresh(p, c.keep)) << c.name;
        EXPECT_EQ(w.killmail_requests(), c.first) << c.name;
        const Pilot first = p->snapshot();
        EXPECT_TRUE(first.is_cyno) << c.name;
        EXPECT_EQ(first.recent_ships, (std::vector<Ship>{{587, "Rifter"}, {587, "Rifter"}})) << c.name;

        two_hours_pass(p);
        ASSERT_TRUE(w.refresh(p, c.keep)) << c.name;
        // The fake's log runs over both refreshes, so the counts add up: 3 + 3 = 6 when fetched
        // every time, 3 + 0 = 3 when kept.
        EXPECT_EQ(w.killmail_requests(), c.first + c.again) << c.name;
        Pilot again = p->snapshot();
        // The time of the refresh is the one field allowed to differ. Copying it over lets the
        // whole pilots be compared.
        again.last_sync = first.last_sync;
        EXPECT_EQ(again, first) << c.name;
    }
}

TEST(KillmailReuse, AnotherPilotNamingTheSameKillAsksOnlyForItsOwn) {
    World w;
    auto a = w.pilot(7);
    auto b = w.pilot(8);
    ASSERT_TRUE(w.refresh(a));
    ASSERT_TRUE(w.refresh(b));
    // Pilot 8's kills list names 3000 as well, yet it appears once here, because the first refresh
    // left it in the cache.
    const std::vector<std::string> expected = {mail_url(1007), mail_url(2007), mail_url(3000),
                                               mail_url(1008), mail_url(2008)};
    std::vector<std::string> mails;
    for (const auto& url : w.http.urls())
        if (url.find("/killmails/") != std::string::npos) mails.push_back(url);
    EXPECT_EQ(mails, expected);
    EXPECT_EQ(w.cache.size(), 5u);
}

TEST(KillmailReuse, AFailedFetchIsNotKeptAndIsAskedAgain) {
    World w;
    auto p = w.pilot(7);
    // This replaces the good answer for 3000 with a refusal, while 1007 and 2007 still succeed.
    w.http.answer(mail_url(3000), R"({"error":"Invalid killmail_id and/or killmail_hash"})", 422);
    ASSERT_TRUE(w.refresh(p));
    two_hours_pass(p);
    ASSERT_TRUE(w.refresh(p));
    // The second refresh asks for 3000 alone, and as it fails again, only kill 2007 yields a ship.
    EXPECT_EQ(w.killmail_requests(), 3u + 1u);
    EXPECT_EQ(p->snapshot().recent_ships.size(), 1u);
}

TEST(KillmailReuse, EmbeddedKillmailsReadThroughTheStrictLayerOrAreFetched) {
    // `read` tells whether the embedded killmail was accepted. A rejected one must not cost the
    // entry, whose id and hash are still needed to fetch it.
    struct Case { std::string embedded; bool read; };
    const Case cases[] = {
        {kill_body(7), true},
        {R"("victim":{"items":null},"attackers":[{"character_id":7}])", true},
        {R"("victim":{"items":[{"item_type_id":-1}]},"attackers":[])", false},
        {R"("victim":null,"attackers":[])", false},
        {R"("victim":{},"attackers":{})", false},
        {R"("victim":{},"attackers":[{"character_id":7,"ship_type_id":1.5}])", false},
        {R"("victim":{})", false},  // no attackers beside it: an older answer, fetched
        {R"("attackers":[])", false},
    };
    for (const auto& c : cases) {
        auto refs = parse_kill_references("[" + entry(5, c.embedded) + "]");
        ASSERT_TRUE(refs) << c.embedded;
        ASSERT_EQ(refs->size(), 1u);
        EXPECT_EQ((*refs)[0].zkb.hash, testing::mail_hash(5));
        EXPECT_EQ((*refs)[0].killmail.has_value(), c.read) << c.embedded;
    }
    // A malformed embedded killmail makes the refresh fetch it, with the same result.
    World w;
    auto p = w.pilot(7);
    w.http.answer(list_url("kills", 7), "[" + entry(2007, R"("victim":null,"attackers":[])") + "]");
    ASSERT_TRUE(w.refresh(p, false));
    // One request is for loss 1007, which is not embedded, and one for kill 2007, whose embedded
    // copy was rejected.
    EXPECT_EQ(w.killmail_requests(), 2u);
    EXPECT_EQ(p->snapshot().recent_ships, (std::vector<Ship>{{587, "Rifter"}}));
}

}  // namespace
}  // namespace vigilor
