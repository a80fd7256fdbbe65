// The intel list's rows: the age's colour, the distance's words, far reports dimmed.
#include "core/view/intel_list.hpp"

#include <gtest/gtest.h>

#include "../intel/chat_fixture.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

// The shades are compared by channel, so they can be tuned as long as red fades to grey and a
// clear stays green.
TEST(IntelList, ASightingFadesFromRedToGreyAndAClearIsGreen) {
    const Colour fresh = report_colour(ReportKind::Sighting, 0s);
    const Colour half = report_colour(ReportKind::Sighting, 450s);
    const Colour faded = report_colour(ReportKind::Sighting, SIGHTING_FADE);
    EXPECT_GT(fresh.r, 2 * fresh.g);  // red
    EXPECT_EQ(faded.r, faded.g);      // grey
    // The fade stops at SIGHTING_FADE, so a report of two hours looks the same as one that has
    // just faded.
    EXPECT_EQ(faded, report_colour(ReportKind::Sighting, 2h));
    EXPECT_LT(half.r, fresh.r);
    EXPECT_GT(half.r, faded.r);
    EXPECT_EQ(report_colour(ReportKind::Clear, 0s), report_colour(ReportKind::Clear, 14min));
    EXPECT_GT(report_colour(ReportKind::Clear, 0s).g, 2 * report_colour(ReportKind::Clear, 0s).r);  // green
    // A report stamped after now counts as 0 seconds old. Longer ages are cut, so 61 minutes is 1
    // h.
    EXPECT_EQ(report_age_text(-5s), "0 s");
    EXPECT_EQ(report_age_text(59s), "59 s");
    EXPECT_EQ(report_age_text(61min), "1 h");
}

TEST(IntelList, RowsNewestFirstWithTheirDistanceAndFarOnesDimmed) {
    const GameClock::time_point t0 = CHAT_T0;
    const auto far = [](int jumps) { return at_jumps("1DQ1-A", jumps); };
    IntelWatch watch;
    // The local line gives the character's place, from which jumps are counted, and makes no row:
    // four messages give three rows.
    watch.take({local_line("Mark Ashford", 1, "1DQ1-A", 0s), intel_line("Scout", far(11) + " +2", 10s),
                intel_line("Scout", far(10) + " +1", 20s), intel_line("Scout", "1DQ1-A clr", 30s)},
               game_map(), {}, t0 + 90s);
    // The 5 is the alert distance and the 10 the most rows returned. Rows are dimmed beyond 2 * 5
    // jumps, so 10 is still bright and 11 is not.
    const auto rows = intel_rows(watch, {}, game_map(), t0 + 90s, 5, 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].system, "1DQ1-A");
    EXPECT_EQ(rows[0].jumps, "here");
    // Reported at 30 s and read at 90 s, so 60 seconds old.
    EXPECT_EQ(rows[0].age, "1 min");
    EXPECT_EQ(rows[1].jumps, "10 j");
    EXPECT_FALSE(rows[1].dimmed);  // twice the alert distance
    EXPECT_EQ(rows[2].jumps, "11 j");
    EXPECT_TRUE(rows[2].dimmed);
    EXPECT_EQ(rows[2].text, far(11) + " +2");
    EXPECT_EQ(intel_rows(watch, {}, game_map(), t0 + 90s, 5, 2).size(), 2u);
    EXPECT_EQ(places_text(watch, game_map()), "Mark Ashford: 1DQ1-A");
}

// Where each character logged in is: a wormhole system in those words, the logged off not at all.
TEST(IntelList, PlacesSayWormholeSpaceAndLeaveTheLoggedOffOut) {
    IntelWatch watch;
    ChatMessage old = local_line("Tess Ora", 3, "Jita", 9h);
    // Her log starts and ends at 9 h, while the others' lines come at 11 h 10 min; at 12 h only
    // those two count as logged in.
    old.log_started = old.time;
    watch.take({local_line("Mark Ashford", 1, "J123456", 11h + 10min), local_line("Kel Marrow", 2, "Jita", 11h + 10min),
                old},
               game_map(), {}, CHAT_T0 + 12h);
    EXPECT_EQ(places_text(watch, game_map()), "Mark Ashford: J123456, in wormhole space   Kel Marrow: Jita");
}

}  // namespace
}  // namespace vigilor
