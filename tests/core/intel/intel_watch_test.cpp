// Where the characters are and the reports of the intel channels, filed from chat messages.
#include "core/intel/intel_watch.hpp"

#include <gtest/gtest.h>

#include "map_fixture.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

const GameClock::time_point T0 = GameClock::time_point{} + 24h * 20000;

ChatMessage local(const char* listener, std::uint64_t id, const char* system, GameClock::duration at,
                  bool before_start = false) {
    ChatMessage m;
    m.channel_name = "Local";
    m.channel_id = "local";
    m.listener = listener;
    m.character_id = id;
    m.time = T0 + at;
    m.author = "EVE System";
    m.text = std::string("Channel changed to Local : ") + system + "*";
    m.before_start = before_start;
    m.local = true;
    return m;
}

ChatMessage intel(const char* channel, const char* listener, const char* author, const char* text,
                  GameClock::duration at, bool before_start = false) {
    ChatMessage m;
    m.channel_name = channel;
    m.channel_id = "-1";
    m.listener = listener;
    m.character_id = 7;
    m.time = T0 + at;
    m.author = author;
    m.text = text;
    m.before_start = before_start;
    return m;
}

// A system exactly `jumps` away from `origin`.
SystemId at_jumps(SystemId origin, int jumps) {
    for (const SystemJumps& s : game_map().jumps_from(origin, jumps))
        if (s.jumps == jumps) return s.system;
    ADD_FAILURE() << "nothing " << jumps << " jumps away";
    return 0;
}

std::string name_of(SystemId id) { return game_map().find(id)->name; }

TEST(IntelWatch, KnowsWhereEachCharacterIsAndWhoMovedWhileRunning) {
    IntelWatch watch;
    // Read back at start: where each one is, not a move.
    auto news = watch.take({local("Mark Ashford", 1, "1DQ1-A", 0s, true), local("Kel Marrow", 2, "Jita", 1s, true)},
                           game_map(), {});
    EXPECT_TRUE(news.places_changed);
    EXPECT_EQ(news.moved_to, std::nullopt);
    ASSERT_EQ(watch.places().size(), 2u);
    EXPECT_EQ(watch.places()[0].system, id_of("1DQ1-A"));

    // A jump while running; an older line of an older log read late changes nothing.
    const SystemId next = at_jumps(id_of("1DQ1-A"), 1);
    news = watch.take({local("Mark Ashford", 1, name_of(next).c_str(), 60s), local("Mark Ashford", 1, "Jita", 30s)},
                      game_map(), {});
    EXPECT_EQ(news.moved_to, next);
    EXPECT_EQ(watch.places()[0].system, next);
    EXPECT_EQ(watch.distance_to(id_of("1DQ1-A")), (Distance{1, next}));
    EXPECT_EQ(watch.distance_to(id_of("Jita")), (Distance{0, id_of("Jita")}));

    // German wording; the same system again is no move.
    ChatMessage german = local("Kel Marrow", 2, "Jita", 90s);
    german.author = "EVE-System";
    german.text = "Chatkanal geändert zu Lokal: Jita*";
    news = watch.take({german}, game_map(), {});
    EXPECT_FALSE(news.places_changed);
    EXPECT_EQ(news.moved_to, std::nullopt);
}

TEST(IntelWatch, FilesReportsWithTheirDistanceFromTheNearestCharacter) {
    IntelWatch watch;
    const SystemId home = id_of("1DQ1-A");
    const SystemId two = at_jumps(home, 2);
    watch.take({local("Mark Ashford", 1, "1DQ1-A", 0s, true)}, game_map(), {});
    const std::string sighting = name_of(two) + "  Arden Voss  Sabre";
    const std::string clear = "1DQ1-A* clr";
    auto news = watch.take({intel("Delve.Intel", "Mark Ashford", "Scout", sighting.c_str(), 10s),
                            intel("Delve.Intel", "Mark Ashford", "Scout", "1DQ1-A status?", 11s),
                            intel("Delve.Intel", "Mark Ashford", "Scout", "o7 all", 12s),
                            intel("Corp", "Mark Ashford", "Scout", "1DQ1-A +5", 13s),
                            intel("Delve.Intel", "Mark Ashford", "Scout", clear.c_str(), 14s)},
                           game_map(), {});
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

    // A jump measures every report again.
    watch.take({local("Mark Ashford", 1, name_of(two).c_str(), 20s)}, game_map(), {});
    EXPECT_EQ(watch.find(first.serial)->distance, (Distance{0, two}));
}

TEST(IntelWatch, OneReportReadThroughSeveralCharactersIsFiledOnce) {
    IntelWatch watch;
    watch.take({local("Mark Ashford", 1, "1DQ1-A", 0s, true)}, game_map(), {});
    auto news = watch.take({intel("delve.intel", "Mark Ashford", "Scout", "JP4 +3", 10s),
                            intel("delve.intel", "Kel Marrow", "Scout", "JP4  +3", 10s),
                            intel("delve.intel", "Kel Marrow", "Other", "jp4 +3*", 18s),
                            intel("delve.intel", "Kel Marrow", "Scout", "JP4 +3", 21s),
                            intel("delve.intel", "Kel Marrow", "Kel Marrow", "1DQ1-A +1", 22s)},
                           game_map(), {});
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
    watch.take({local("Mark Ashford", 1, "MO-GZ5", 0s, true)}, game_map(), {});
    watch.take({intel("x.intel", "Mark Ashford", "Scout", "MO- hostile", 5s)}, game_map(), {});
    ASSERT_EQ(watch.entries().size(), 1u);
    EXPECT_EQ(watch.entries()[0].system, id_of("MO-GZ5"));
    // Nobody placed: the report is left out rather than guessed.
    IntelWatch nowhere;
    nowhere.take({intel("x.intel", "Mark Ashford", "Scout", "MO- hostile", 5s)}, game_map(), {});
    EXPECT_TRUE(nowhere.entries().empty());

    watch.expire(T0 + 5s + REPORTS_KEPT_FOR);
    EXPECT_EQ(watch.entries().size(), 1u);
    watch.expire(T0 + 6s + REPORTS_KEPT_FOR);
    EXPECT_TRUE(watch.entries().empty());
}

}  // namespace
}  // namespace vigilor
