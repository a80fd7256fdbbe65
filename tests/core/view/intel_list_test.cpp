// The intel list's rows: the age's colour, the distance's words, far reports dimmed.
#include "core/view/intel_list.hpp"

#include <gtest/gtest.h>

#include "../intel/map_fixture.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

TEST(IntelList, ASightingFadesFromRedToGreyAndAClearIsGreen) {
    const Colour fresh = report_colour(ReportKind::Sighting, 0s);
    const Colour half = report_colour(ReportKind::Sighting, 450s);
    const Colour faded = report_colour(ReportKind::Sighting, SIGHTING_FADE);
    EXPECT_GT(fresh.r, 2 * fresh.g);  // red
    EXPECT_EQ(faded.r, faded.g);      // grey
    EXPECT_EQ(faded, report_colour(ReportKind::Sighting, 2h));
    EXPECT_LT(half.r, fresh.r);
    EXPECT_GT(half.r, faded.r);
    EXPECT_EQ(report_colour(ReportKind::Clear, 0s), report_colour(ReportKind::Clear, 14min));
    EXPECT_GT(report_colour(ReportKind::Clear, 0s).g, 2 * report_colour(ReportKind::Clear, 0s).r);  // green
    EXPECT_EQ(report_age_text(-5s), "0 s");
    EXPECT_EQ(report_age_text(59s), "59 s");
    EXPECT_EQ(report_age_text(61min), "1 h");
}

TEST(IntelList, RowsNewestFirstWithTheirDistanceAndFarOnesDimmed) {
    const GameClock::time_point t0 = GameClock::time_point{} + 24h * 20000;
    auto message = [&](bool local, std::string text, GameClock::duration at) {
        ChatMessage m;
        m.channel_name = local ? "Local" : "delve.intel";
        m.listener = "Mark Ashford";
        m.character_id = 1;
        m.author = local ? "EVE System" : "Scout";
        m.text = std::move(text);
        m.time = t0 + at;
        m.local = local;
        return m;
    };
    auto at_jumps = [](int jumps) {
        for (const SystemJumps& s : game_map().jumps_from(id_of("1DQ1-A"), jumps))
            if (s.jumps == jumps) return game_map().find(s.system)->name;
        return std::string("?");
    };
    IntelWatch watch;
    watch.take({message(true, "Channel changed to Local : 1DQ1-A*", 0s),
                message(false, at_jumps(11) + " +2", 10s), message(false, at_jumps(10) + " +1", 20s),
                message(false, "1DQ1-A clr", 30s)},
               game_map(), {});
    const auto rows = intel_rows(watch, {}, game_map(), t0 + 90s, 5, 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].system, "1DQ1-A");
    EXPECT_EQ(rows[0].jumps, "here");
    EXPECT_EQ(rows[0].age, "1 min");
    EXPECT_EQ(rows[1].jumps, "10 j");
    EXPECT_FALSE(rows[1].dimmed);  // twice the alert distance
    EXPECT_EQ(rows[2].jumps, "11 j");
    EXPECT_TRUE(rows[2].dimmed);
    EXPECT_EQ(rows[2].text, at_jumps(11) + " +2");
    EXPECT_EQ(intel_rows(watch, {}, game_map(), t0 + 90s, 5, 2).size(), 2u);
    EXPECT_EQ(places_text(watch, game_map()), "Mark Ashford: 1DQ1-A");
}

}  // namespace
}  // namespace vigilor
