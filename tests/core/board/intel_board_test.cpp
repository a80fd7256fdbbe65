// The intel on the board: a report close by alerts once its pilots are known (or after the
// wait), with the system and the distance; what must not alert does not; the characters a
// report names are confirmed through ESI once and looked up; a jump makes the next paste a
// new Local.
#include "core/board/intel_board.hpp"

#include <gtest/gtest.h>

#include "../intel/map_fixture.hpp"
#include "core/board/board.hpp"
#include "support/fake_http.hpp"
#include "support/held_jobs.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

using testing::HeldJobs;

const GameClock::time_point T0 = GameClock::time_point{} + 24h * 20000;

ChatMessage message(bool is_local, const std::string& author, const std::string& text, GameClock::duration at,
                    bool before_start = false) {
    ChatMessage m;
    m.channel_name = is_local ? "Local" : "delve.intel";
    m.listener = "Mark Ashford";
    m.character_id = 1;
    m.time = T0 + at;
    m.author = author;
    m.text = text;
    m.local = is_local;
    m.before_start = before_start;
    return m;
}

ChatMessage moved(const std::string& system, GameClock::duration at, bool before_start = false) {
    return message(true, "EVE System", "Channel changed to Local : " + system + "*", at, before_start);
}

std::string at_jumps(const std::string& origin, int jumps) {
    for (const SystemJumps& s : game_map().jumps_from(id_of(origin), jumps))
        if (s.jumps == jumps) return game_map().find(s.system)->name;
    return "?";
}

struct Fixture {
    std::shared_ptr<testing::FakeHttp> http = std::make_shared<testing::FakeHttp>();
    std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
    LookupServices services{http, jobs, Endpoints{"http://esi.test", "http://zkill.test", "t"}};
    ThreatBoard board;
    Fixture() {
        board.intel.map = std::shared_ptr<const StarMap>(&game_map(), [](const StarMap*) {});
        http->answer("http://esi.test/universe/ids/",
                     R"({"characters":[{"id":90000001,"name":"Arden Voss"}]})");
        take({moved("1DQ1-A", 0s, true)});
    }
    ~Fixture() { jobs->jobs.clear(); }
    void take(const std::vector<ChatMessage>& messages) { take_intel(board, messages, services, T0 + 1min); }
    std::vector<AlertMessage> due(AlertClock::duration after = 0s) {
        return take_due_intel_alerts(board, AlertClock::now() + after);
    }
    void know(const std::string& name, uint8_t danger, std::optional<StandingLevel> standing = std::nullopt) {
        auto p = board.store.at(name)->write();
        p->corp_id = 5;
        p->corp_name = "Hostile Corp";
        p->corp_ticker = "HC";
        p->danger_ratio = danger;
        if (standing) board.standings.corporations["Hostile Corp"] = StandingValue{*standing};
    }
};

TEST(IntelBoard, ASightingCloseByAlertsOnceItsPilotsAreKnown) {
    Fixture f;
    const std::string two = at_jumps("1DQ1-A", 2);
    f.take({message(false, "Scout", two + "  Arden Voss  Sabre", 10s)});
    EXPECT_TRUE(f.due().empty());  // ESI has not said who the names are
    ASSERT_EQ(f.jobs->jobs.size(), 1u);
    f.jobs->run_all();
    f.take({});
    ASSERT_TRUE(f.board.store.contains("Arden Voss"));  // filed in ESI's spelling, looked up
    EXPECT_EQ(f.board.store.at("Arden Voss")->read()->eve_id, 90000001u);
    EXPECT_EQ(f.jobs->jobs.size(), 1u);  // the lookups of the pilot
    EXPECT_TRUE(f.due().empty());        // its corporation and danger are not in yet
    f.know("Arden Voss", 87);
    const auto alerts = f.due();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, two + " · 2 jumps from 1DQ1-A");
    EXPECT_EQ(alerts[0].body, "Arden Voss [HC] 87%\nScout > " + two + "  Arden Voss  Sabre");
    EXPECT_TRUE(f.due(10s).empty());  // once

    // The names are remembered: the same pilot reported again is not asked of ESI again.
    f.jobs->jobs.clear();
    f.take({message(false, "Scout", at_jumps("1DQ1-A", 1) + " Arden Voss", 40s)});
    f.jobs->run_all();
    EXPECT_EQ(f.http->sent().size(), 1u);
}

TEST(IntelBoard, WaitsNoLongerThanTheLimitForThePilots) {
    Fixture f;
    f.take({message(false, "Scout", "1DQ1-A Arden Voss", 10s)});
    EXPECT_TRUE(f.due(INTEL_ALERT_WAIT - 100ms).empty());
    const auto alerts = f.due(INTEL_ALERT_WAIT);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "1DQ1-A · in your system");
    EXPECT_EQ(alerts[0].body, "Scout > 1DQ1-A Arden Voss");
}

TEST(IntelBoard, WhatDoesNotAlert) {
    const std::string far = at_jumps("1DQ1-A", 7);
    const std::string near = at_jumps("1DQ1-A", 2);
    const struct { const char* why; ChatMessage report; } cases[] = {
        {"a clear", message(false, "Scout", near + " clr", 10s)},
        {"a question", message(false, "Scout", near + " status?", 10s)},
        {"farther than 5 jumps", message(false, "Scout", far + " +3", 10s)},
        {"written before the start", message(false, "Scout", near + " +3", 10s, true)},
        {"one of the player's characters", message(false, "Mark Ashford", near + " +3", 10s)},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.take({c.report});
        EXPECT_TRUE(f.due(1h).empty()) << c.why;
    }
    // Every pilot named is blue.
    Fixture f;
    f.take({message(false, "Scout", near + " Arden Voss", 10s)});
    f.jobs->run_all();
    f.take({});
    f.know("Arden Voss", 50, StandingLevel::LightBlue);
    EXPECT_TRUE(f.due().empty());
    // The same report again within 10 s: one alert.
    Fixture twice;
    twice.take({message(false, "Scout", near + " +3", 10s), message(false, "Scout", near + " +3", 15s)});
    EXPECT_EQ(twice.due().size(), 1u);
}

TEST(IntelBoard, AReportIsMeasuredFromWhereThePlayerWasWhenItCame) {
    // Read in one batch with a jump after it: the report still counts from before the jump.
    const std::string five = at_jumps("1DQ1-A", 5);
    const std::string away = at_jumps("1DQ1-A", 1);
    Fixture near;
    near.take({message(false, "Scout", five + " +2", 10s), moved(away, 11s)});
    const auto alerts = near.due();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, five + " · 5 jumps from 1DQ1-A");
    // And one too far when it came does not alert because the player then jumps toward it.
    const std::string seven = at_jumps("1DQ1-A", 7);
    Fixture far;
    far.take({message(false, "Scout", seven + " +2", 10s), moved(at_jumps(seven, 1), 11s)});
    EXPECT_TRUE(far.due().empty());
}

TEST(IntelBoard, AJumpMakesTheNextPasteANewLocal) {
    Fixture f;
    ASSERT_TRUE(handle_paste(f.board, "Arden Voss\nKel Marrow", f.services));
    ASSERT_TRUE(handle_paste(f.board, "Arden Voss\nKel Marrow\nTess Ora", f.services));
    EXPECT_TRUE(f.board.arrivals.compared);
    ASSERT_TRUE(f.board.pending_alert);
    EXPECT_FALSE(f.board.pending_alert->in_system);

    const std::string next = at_jumps("1DQ1-A", 1);
    f.take({moved(next, 30s)});
    ASSERT_TRUE(handle_paste(f.board, "Arden Voss\nKel Marrow\nTess Ora\nNew One", f.services));
    EXPECT_FALSE(f.board.arrivals.compared);  // no ▲/▼ against the Local left behind
    EXPECT_TRUE(f.board.arrivals.arrived.empty());
    ASSERT_TRUE(f.board.pending_alert);
    EXPECT_EQ(f.board.pending_alert->in_system, next);
    EXPECT_EQ(f.board.pending_alert->arrived.size(), 4u);
    // The paste after it compares again.
    ASSERT_TRUE(handle_paste(f.board, "Arden Voss\nKel Marrow", f.services));
    EXPECT_TRUE(f.board.arrivals.compared);
}

}  // namespace
}  // namespace vigilor
