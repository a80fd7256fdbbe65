// The intel on the board: a report close by alerts once its pilots are known (or after the
// wait), with the system and the distance; what must not alert does not; the waiting alerts
// are bounded and go stale; the characters a report names are confirmed through ESI once,
// looked up, and not seen until pasted.
#include "core/board/intel_board.hpp"

#include <gtest/gtest.h>

#include "../intel/chat_fixture.hpp"
#include "core/board/board.hpp"
#include "support/fake_http.hpp"
#include "support/held_jobs.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

using testing::HeldJobs;

const GameClock::time_point T0 = CHAT_T0;

ChatMessage message(const std::string& author, const std::string& text, GameClock::duration at,
                    bool before_start = false) {
    return intel_line(author, text, at, before_start);
}

ChatMessage moved(const std::string& system, GameClock::duration at, bool before_start = false) {
    return local_line("Mark Ashford", 1, system, at, before_start);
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
    // Read a minute after the start.
    void take(const std::vector<ChatMessage>& messages, GameClock::time_point now = T0 + 1min) {
        take_intel(board, messages, services, now);
    }
    std::vector<AlertMessage> due(AlertClock::duration after = 0s) {
        return take_due_intel_alerts(board, AlertClock::now() + after);
    }
    // ESI answers, and the pilots it named are filed.
    void answer() {
        jobs->run_all();
        take({});
    }
    void know(const std::string& name, uint8_t danger, std::optional<StandingValue> standing = std::nullopt) {
        auto p = board.store.at(name)->write();
        p->corp_id = 5;
        p->corp_name = "Hostile Corp";
        p->corp_ticker = "HC";
        p->danger_ratio = danger;
        if (standing) board.standings.pilots[name] = *standing;
    }
};

TEST(IntelBoard, ASightingCloseByAlertsOnceItsPilotsAreKnown) {
    Fixture f;
    const std::string two = at_jumps("1DQ1-A", 2);
    f.board.pilots_changed->store(false);
    f.take({message("Scout", two + "  Arden Voss  Sabre", 10s)});
    EXPECT_FALSE(f.board.pilots_changed->load());  // the table is not about the intel
    EXPECT_TRUE(f.due().empty());  // ESI has not said who the names are
    ASSERT_EQ(f.jobs->jobs.size(), 1u);
    f.answer();
    ASSERT_TRUE(f.board.store.contains("Arden Voss"));  // filed in ESI's spelling, looked up
    EXPECT_EQ(f.board.store.at("Arden Voss")->read()->eve_id, 90000001u);
    EXPECT_FALSE(f.board.pilots_changed->load());  // in the store, not on the board
    EXPECT_EQ(f.jobs->jobs.size(), 1u);  // the lookups of the pilot
    EXPECT_TRUE(f.due().empty());        // its corporation and danger are not in yet
    f.know("Arden Voss", 87);
    const auto alerts = f.due();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, two + " · 2 jumps from 1DQ1-A");
    EXPECT_EQ(alerts[0].body, "Arden Voss [HC] 87%\nScout > " + two + "  Arden Voss  Sabre");
    EXPECT_TRUE(f.due(INTEL_ALERT_WAIT).empty());  // once

    // The names are remembered: the same pilot reported again is not asked of ESI again.
    f.jobs->jobs.clear();
    f.take({message("Scout", at_jumps("1DQ1-A", 1) + " Arden Voss", 40s)});
    f.jobs->run_all();
    EXPECT_EQ(f.http->sent().size(), 1u);
}

TEST(IntelBoard, WaitsNoLongerThanTheLimitForThePilots) {
    Fixture f;
    f.take({message("Scout", "1DQ1-A Arden Voss", 10s)});
    EXPECT_TRUE(f.due(INTEL_ALERT_WAIT - 100ms).empty());
    const auto alerts = f.due(INTEL_ALERT_WAIT);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "1DQ1-A · in your system");
    EXPECT_EQ(alerts[0].body, "Scout > 1DQ1-A Arden Voss");
}

TEST(IntelBoard, WhatDoesNotAlert) {
    const std::string far = at_jumps("1DQ1-A", 7);
    const std::string near = at_jumps("1DQ1-A", 2);
    const struct { const char* why; ChatMessage report; GameClock::time_point read; } cases[] = {
        {"a clear", message("Scout", near + " clr", 10s), T0 + 1min},
        {"a question", message("Scout", near + " status?", 10s), T0 + 1min},
        {"farther than 5 jumps", message("Scout", far + " +3", 10s), T0 + 1min},
        {"written before the start", message("Scout", near + " +3", 10s, true), T0 + 1min},
        {"one of the player's characters", message("Mark Ashford", near + " +3", 10s), T0 + 1min},
        {"the channel's message of the day", message("EVE System", "Channel MOTD: Staging 1DQ1-A", 10s), T0 + 1min},
        {"read 3 minutes after it was written", message("Scout", near + " +3", 10s), T0 + 10s + 3min},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.take({c.report}, c.read);
        EXPECT_TRUE(f.due(INTEL_ALERT_WAIT).empty()) << c.why;
    }
    // The same report again within 10 s: one alert.
    Fixture twice;
    twice.take({message("Scout", near + " +3", 10s), message("Scout", near + " +3", 15s)});
    EXPECT_EQ(twice.due(INTEL_ALERT_WAIT).size(), 1u);
}

// The line that moves the character still counts when read late; the report beside it does
// not alert.
TEST(IntelBoard, ALateLineMovesButDoesNotAlert) {
    Fixture f;
    const std::string next = at_jumps("1DQ1-A", 1);
    f.take({moved(next, 10s), message("Scout", next + " +3", 11s)}, T0 + 11s + 3min);
    EXPECT_EQ(f.board.intel.watch.places()[0].system, id_of(next));
    ASSERT_EQ(f.board.intel.watch.entries().size(), 1u);
    EXPECT_TRUE(f.due(INTEL_ALERT_WAIT).empty());
}

// A report whose confirmed pilots are all blue or all hidden as ignored says nothing, as the
// Local's alert leaves them out; a neutral among them alerts, about the neutral.
TEST(IntelBoard, NoAlertWhenEveryPilotIsBlueOrIgnored) {
    const StandingValue blue{StandingLevel::LightBlue, Visibility::Visible};
    const StandingValue ignored{StandingLevel::Neutral, Visibility::Ignored};
    const StandingValue neutral{StandingLevel::Neutral, Visibility::Visible};
    const struct { const char* why; StandingValue arden, tess; std::optional<std::string> body; } cases[] = {
        {"both blue", blue, blue, std::nullopt},
        {"both ignored", ignored, ignored, std::nullopt},
        {"blue and ignored", blue, ignored, std::nullopt},
        {"a neutral among blues", blue, neutral, "Tess Ora [HC] 30%"},
        {"a neutral among the ignored", neutral, ignored, "Arden Voss [HC] 50%"},
    };
    const std::string near = at_jumps("1DQ1-A", 2);
    for (const auto& c : cases) {
        Fixture f;
        f.http->answer("http://esi.test/universe/ids/",
                       R"({"characters":[{"id":90000001,"name":"Arden Voss"},{"id":90000002,"name":"Tess Ora"}]})");
        f.take({message("Scout", near + "  Arden Voss  Tess Ora", 10s)});
        f.answer();
        f.know("Arden Voss", 50, c.arden);
        f.know("Tess Ora", 30, c.tess);
        const auto alerts = f.due();
        if (!c.body) {
            EXPECT_TRUE(alerts.empty()) << c.why;
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u) << c.why;
        EXPECT_EQ(alerts[0].body, *c.body + "\nScout > " + near + "  Arden Voss  Tess Ora") << c.why;
    }
}

TEST(IntelBoard, TheWaitingAlertsAreBoundedAndGoStale) {
    Fixture f;
    std::vector<ChatMessage> reports;
    for (int i = 0; i < 3 * static_cast<int>(INTEL_ALERTS_WAITING); ++i)
        reports.push_back(message("Scout", "1DQ1-A +" + std::to_string(i + 1), std::chrono::seconds(i)));
    f.take(reports);
    ASSERT_GT(f.board.intel.watch.entries().size(), INTEL_ALERTS_WAITING);
    EXPECT_EQ(f.board.intel.alerts.size(), INTEL_ALERTS_WAITING);
    // The newest kept.
    EXPECT_EQ(f.board.intel.watch.find(f.board.intel.alerts.back().serial)->text,
              "1DQ1-A +" + std::to_string(3 * INTEL_ALERTS_WAITING));

    // Shown up to 30 s after it was due at the latest, dropped 31 s after.
    const std::string near = at_jumps("1DQ1-A", 2);
    Fixture late;
    late.take({message("Scout", near + " +3", 10s)});
    EXPECT_EQ(late.due(INTEL_ALERT_WAIT + 29s).size(), 1u);
    Fixture stale;
    stale.take({message("Scout", near + " +3", 10s)});
    EXPECT_TRUE(stale.due(INTEL_ALERT_WAIT + 31s).empty());
    EXPECT_TRUE(stale.board.intel.alerts.empty());
}

// A ship's name that a character also bears is a ship: ESI is not asked about it.
TEST(IntelBoard, AShipsNameIsNoPilot) {
    Fixture f;
    f.board.intel.ships = std::make_shared<const ShipTypeNames>(ShipTypeNames::from_names({"Sabre"}));
    f.take({message("Scout", "1DQ1-A  Arden Voss  Sabre", 10s)});
    ASSERT_EQ(f.board.intel.watch.entries().size(), 1u);
    EXPECT_EQ(f.board.intel.watch.entries()[0].pilot_candidates, std::vector<std::string>{"Arden Voss"});
    f.jobs->run_all();
    ASSERT_EQ(f.http->sent().size(), 1u);
    EXPECT_EQ(f.http->sent()[0].body.find("Sabre"), std::string::npos);
}

// Met only in a report, a pilot was never seen: the table's Seen shows the first paste.
TEST(IntelBoard, APilotMetOnlyInIntelHasNoSeenTime) {
    Fixture f;
    f.take({message("Scout", "1DQ1-A Arden Voss", 10s)});
    f.answer();
    const Pilot met = f.board.store.at("Arden Voss")->snapshot();
    EXPECT_EQ(met.last_seen, Timestamp{});
    EXPECT_EQ(met.last_seen_old, std::nullopt);
    ASSERT_TRUE(handle_paste(f.board, "Arden Voss\nMark Ashford", f.services));
    const Pilot pasted = f.board.store.at("Arden Voss")->snapshot();
    EXPECT_NE(pasted.last_seen, Timestamp{});
    EXPECT_EQ(pasted.last_seen_old, std::nullopt);
}

TEST(IntelBoard, AReportIsMeasuredFromWhereThePlayerWasWhenItCame) {
    // Read in one batch with a jump after it: the report still counts from before the jump.
    const std::string five = at_jumps("1DQ1-A", 5);
    const std::string away = at_jumps("1DQ1-A", 1);
    Fixture near;
    near.take({message("Scout", five + " +2", 10s), moved(away, 11s)});
    const auto alerts = near.due(INTEL_ALERT_WAIT);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, five + " · 5 jumps from 1DQ1-A");
    // And one too far when it came does not alert because the player then jumps toward it.
    const std::string seven = at_jumps("1DQ1-A", 7);
    Fixture far;
    far.take({message("Scout", seven + " +2", 10s), moved(at_jumps(seven, 1), 11s)});
    EXPECT_TRUE(far.due(INTEL_ALERT_WAIT).empty());
}

// In wormhole space no distance is counted: nothing alerts by distance from it.
TEST(IntelBoard, NoDistanceAlertFromWormholeSpace) {
    for (const char* system : {"J123456", "Thera"}) {
        Fixture f;
        f.take({moved(system, 10s), message("Scout", "1DQ1-A +3", 11s)});
        EXPECT_TRUE(f.board.intel.watch.places()[0].wormhole_space) << system;
        EXPECT_TRUE(f.due(INTEL_ALERT_WAIT).empty()) << system;
    }
}

}  // namespace
}  // namespace vigilor
