// Where the characters are, who is logged off, and the reports of the intel channels, filed
// from chat messages.
#include "core/intel/intel_watch.hpp"

#include <gtest/gtest.h>

#include "chat_fixture.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

const GameClock::time_point T0 = CHAT_T0;

ChatMessage local(const char* listener, std::uint64_t id, const std::string& system, GameClock::duration at,
                  bool before_start = false) {
    return local_line(listener, id, system, at, before_start);
}

ChatMessage intel(const char* channel, const char* listener, const char* author, const std::string& text,
                  GameClock::duration at, bool before_start = false) {
    ChatMessage m = intel_line(author, text, at, before_start, channel);
    m.listener = listener;
    m.character_id = 7;
    return m;
}

// Takes the messages as read a minute after the last of them was written.
IntelNews take(IntelWatch& watch, const std::vector<ChatMessage>& messages) {
    GameClock::time_point last = T0;
    for (const ChatMessage& m : messages) last = std::max(last, m.time);
    return watch.take(messages, game_map(), {}, last + 1min);
}

TEST(IntelWatch, KnowsWhereEachCharacterIsAndWhoMovedWhileRunning) {
    IntelWatch watch;
    // Read back at start: where each one is, not a move.
    auto news = take(watch, {local("Mark Ashford", 1, "1DQ1-A", 0s, true), local("Kel Marrow", 2, "Jita", 1s, true)});
    EXPECT_TRUE(news.places_changed);
    ASSERT_EQ(watch.places().size(), 2u);
    EXPECT_EQ(watch.places()[0].system, id_of("1DQ1-A"));
    EXPECT_EQ(watch.places()[0].moves, 0u);

    // A jump while running; an older line of an older log read late changes nothing.
    const SystemId next = at_jumps(id_of("1DQ1-A"), 1);
    news = take(watch, {local("Mark Ashford", 1, name_of(next), 60s), local("Mark Ashford", 1, "Jita", 30s)});
    EXPECT_EQ(watch.places()[0].system, next);
    EXPECT_EQ(watch.places()[0].moves, 1u);
    EXPECT_EQ(watch.places()[1].moves, 0u);
    EXPECT_EQ(watch.distance_to(id_of("1DQ1-A")), (Distance{1, next}));
    EXPECT_EQ(watch.distance_to(id_of("Jita")), (Distance{0, id_of("Jita")}));
    EXPECT_EQ(watch.place_of("mark ashford"), &watch.places()[0]);

    // German wording; the same system again is no move, a login in it is.
    ChatMessage german = local("Kel Marrow", 2, "Jita", 90s);
    german.author = "EVE-System";
    german.text = "Chatkanal geändert zu Lokal: Jita*";
    news = take(watch, {german});
    EXPECT_FALSE(news.places_changed);
    EXPECT_EQ(watch.places()[1].moves, 0u);
    ChatMessage login = local("Kel Marrow", 2, "Jita", 120s);
    login.log_started = login.time;
    take(watch, {login});
    EXPECT_EQ(watch.places()[1].moves, 1u);
}

TEST(IntelWatch, FilesReportsWithTheirDistanceFromTheNearestCharacter) {
    IntelWatch watch;
    const SystemId home = id_of("1DQ1-A");
    const SystemId two = at_jumps(home, 2);
    take(watch, {local("Mark Ashford", 1, "1DQ1-A", 0s, true)});
    const std::string sighting = name_of(two) + "  Arden Voss  Sabre";
    auto news = take(watch, {intel("Delve.Intel", "Mark Ashford", "Scout", sighting, 10s),
                             intel("Delve.Intel", "Mark Ashford", "Scout", "1DQ1-A status?", 11s),
                             intel("Delve.Intel", "Mark Ashford", "Scout", "o7 all", 12s),
                             intel("Corp", "Mark Ashford", "Scout", "1DQ1-A +5", 13s),
                             intel("Delve.Intel", "Mark Ashford", "Scout", "1DQ1-A* clr", 14s)});
    ASSERT_EQ(news.reports.size(), 2u);  // the question, the chatter and the other channel are not reports
    ASSERT_EQ(watch.entries().size(), 2u);
    const IntelEntry& newest = watch.entries()[0];
    EXPECT_EQ(newest.kind, ReportKind::Clear);
    EXPECT_EQ(newest.distance, (Distance{0, home}));
    const IntelEntry& first = watch.entries()[1];
    EXPECT_EQ(first.kind, ReportKind::Sighting);
    EXPECT_EQ(first.system, two);
    EXPECT_EQ(first.distance, (Distance{2, home}));
    EXPECT_EQ(first.pilot_candidates, (std::vector<std::string>{"Arden Voss", "Sabre"}));
    EXPECT_EQ(first.reporter, "Scout");
    EXPECT_FALSE(first.by_own_character);
    EXPECT_FALSE(first.read_late);

    // A jump measures every report again.
    take(watch, {local("Mark Ashford", 1, name_of(two), 20s)});
    EXPECT_EQ(watch.find(first.serial)->distance, (Distance{0, two}));
}

// Rejoining a channel starts a log whose first line is the game's: never a report, in any
// language.
TEST(IntelWatch, TheGamesOwnLinesAreNoReports) {
    IntelWatch watch;
    take(watch, {local("Mark Ashford", 1, "1DQ1-A", 0s, true)});
    for (const char* author : {"EVE System", "EVE-System", "EVE Système", "EVE Система"}) {
        const auto news = take(watch, {intel("delve.intel", "Mark Ashford", author, "Channel MOTD: Staging 1DQ1-A", 5s),
                                       intel("delve.intel", "Mark Ashford", author, "1DQ1-A +3", 6s)});
        EXPECT_TRUE(news.reports.empty()) << author;
    }
    EXPECT_TRUE(watch.entries().empty());
}

TEST(IntelWatch, ALineReadLongAfterItWasWrittenIsMarkedLateAndStillMoves) {
    IntelWatch watch;
    watch.take({local("Mark Ashford", 1, "1DQ1-A", 0s), intel("x.intel", "Mark Ashford", "Scout", "1DQ1-A +1", 10s)},
               game_map(), {}, T0 + 10s + READ_LATE_AFTER);
    ASSERT_EQ(watch.entries().size(), 1u);
    EXPECT_FALSE(watch.entries()[0].read_late);  // just within
    const SystemId next = at_jumps(id_of("1DQ1-A"), 1);
    watch.take({local("Mark Ashford", 1, name_of(next), 20s), intel("x.intel", "Mark Ashford", "Scout", "JP4 +1", 21s)},
               game_map(), {}, T0 + 21s + 3min);
    ASSERT_EQ(watch.entries().size(), 2u);
    EXPECT_TRUE(watch.entries()[0].read_late);
    EXPECT_EQ(watch.places()[0].system, next);
}

// Logged off: the newest Local log began before the last downtime (11:00 UTC) and nothing was
// written since. Placed nowhere and measured from nowhere, also once a downtime passes while
// the program runs.
TEST(IntelWatch, ACharacterLoggedOffBeforeTheLastDowntimeIsPlacedNowhere) {
    const auto downtime = T0 + 11h;
    EXPECT_EQ(last_downtime(downtime), downtime);
    EXPECT_EQ(last_downtime(downtime - 1s), downtime - 24h);
    IntelWatch watch;
    ChatMessage mark = local("Mark Ashford", 1, "1DQ1-A", 10h, true);
    mark.log_started = T0 + 9h;
    ChatMessage kel = local("Kel Marrow", 2, "Jita", 10h + 30min, true);
    kel.log_started = T0 + 10h + 30min;
    auto news = watch.take({mark, kel}, game_map(), {}, downtime - 1min);
    EXPECT_FALSE(watch.places()[0].logged_off);
    EXPECT_EQ(watch.distance_to(id_of("1DQ1-A")), (Distance{0, id_of("1DQ1-A")}));

    // The downtime passes.
    EXPECT_FALSE(watch.pass_time(downtime - 1s, game_map()));
    EXPECT_TRUE(watch.pass_time(downtime, game_map()));
    EXPECT_TRUE(watch.places()[0].logged_off);
    EXPECT_TRUE(watch.places()[1].logged_off);
    EXPECT_EQ(watch.distance_to(id_of("1DQ1-A")), std::nullopt);
    EXPECT_EQ(watch.distance_to(id_of("Jita")), std::nullopt);

    // Kel logs in after it.
    ChatMessage back = local("Kel Marrow", 2, "Jita", 11h + 20min);
    back.log_started = back.time;
    news = watch.take({back}, game_map(), {}, back.time + 1s);
    EXPECT_TRUE(news.places_changed);
    EXPECT_FALSE(watch.places()[1].logged_off);
    EXPECT_TRUE(watch.places()[0].logged_off);
    EXPECT_EQ(watch.distance_to(id_of("Jita")), (Distance{0, id_of("Jita")}));

    // Read at start the next day: the log of the day before is logged off from the first.
    IntelWatch next_day;
    next_day.take({mark}, game_map(), {}, downtime + 2h);
    EXPECT_TRUE(next_day.places()[0].logged_off);
}

// A wormhole system (a J-name the map may not know, Thera, any system without gates) is
// wormhole space: no jumps are counted from it.
TEST(IntelWatch, AWormholeSystemIsWormholeSpaceWithNoDistances) {
    const SystemId gateless = gateless_system();
    const struct { std::string system; SystemId id; std::string name; } cases[] = {
        {"J123456", 0, "J123456"},
        {"Thera", game_map().find("Thera") ? game_map().find("Thera")->id : 0, "Thera"},
        {name_of(gateless), gateless, name_of(gateless)},
    };
    for (const auto& c : cases) {
        IntelWatch watch;
        take(watch, {local("Mark Ashford", 1, "1DQ1-A", 0s, true)});
        take(watch, {local("Mark Ashford", 1, c.system, 10s)});
        const CharacterPlace& place = watch.places()[0];
        EXPECT_TRUE(place.wormhole_space) << c.system;
        EXPECT_EQ(place.system, c.id) << c.system;
        EXPECT_EQ(place.system_name, c.name) << c.system;
        EXPECT_EQ(place.moves, 1u) << c.system;
        EXPECT_EQ(watch.distance_to(id_of("1DQ1-A")), std::nullopt) << c.system;
        take(watch, {intel("x.intel", "Mark Ashford", "Scout", "1DQ1-A +1", 20s)});
        ASSERT_EQ(watch.entries().size(), 1u) << c.system;
        EXPECT_EQ(watch.entries()[0].distance_when_read, std::nullopt) << c.system;
    }
}

TEST(IntelWatch, OneReportReadThroughSeveralCharactersIsFiledOnce) {
    IntelWatch watch;
    take(watch, {local("Mark Ashford", 1, "1DQ1-A", 0s, true)});
    auto news = take(watch, {intel("delve.intel", "Mark Ashford", "Scout", "JP4 +3", 10s),
                             intel("delve.intel", "Kel Marrow", "Scout", "JP4  +3", 10s),
                             intel("delve.intel", "Kel Marrow", "Other", "jp4 +3*", 18s),
                             intel("delve.intel", "Kel Marrow", "Scout", "JP4 +3", 21s),
                             intel("delve.intel", "Kel Marrow", "Kel Marrow", "1DQ1-A +1", 22s)});
    ASSERT_EQ(news.reports.size(), 3u);  // the copy and the repeat within 10 s are the first one
    EXPECT_EQ(watch.entries()[1].time, T0 + 21s);
    EXPECT_TRUE(watch.entries()[0].by_own_character);  // the player's own character wrote it
}

TEST(IntelWatch, ReadsTheNamedChannelsOrEveryIntelChannel) {
    const struct { const char* channel; std::vector<std::string> named; bool read; } cases[] = {
        {"delve.intel", {}, true},
        {"Delve Intel", {}, true},
        {"INTEL.north", {}, true},
        {"Corp", {}, false},
        {"Local", {}, false},
        {"Corp", {"corp", "Alliance"}, true},
        {"delve.intel", {"corp"}, false},
        {"Local", {"Local"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_intel_channel(c.channel, c.named), c.read) << c.channel;
}

TEST(IntelWatch, PicksTheNearestOfTheSystemsAnAbbreviationSharesAndForgetsOldReports) {
    IntelWatch watch;
    // "MO-" begins several systems: with a character in one of them, that one is meant.
    take(watch, {local("Mark Ashford", 1, "MO-GZ5", 0s, true)});
    take(watch, {intel("x.intel", "Mark Ashford", "Scout", "MO- hostile", 5s)});
    ASSERT_EQ(watch.entries().size(), 1u);
    EXPECT_EQ(watch.entries()[0].system, id_of("MO-GZ5"));
    // Nobody placed: the report is left out rather than guessed.
    IntelWatch nowhere;
    take(nowhere, {intel("x.intel", "Mark Ashford", "Scout", "MO- hostile", 5s)});
    EXPECT_TRUE(nowhere.entries().empty());

    watch.expire(T0 + 5s + REPORTS_KEPT_FOR);
    EXPECT_EQ(watch.entries().size(), 1u);
    watch.expire(T0 + 6s + REPORTS_KEPT_FOR);
    EXPECT_TRUE(watch.entries().empty());
}

}  // namespace
}  // namespace vigilor
