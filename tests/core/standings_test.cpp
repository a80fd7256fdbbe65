/*
 * Checks that giving a level to an ignored corporation ends the ignoring, both in the shared table
 * and in the pilot's own list.
 */
#include <gtest/gtest.h>

#include "core/pilot.hpp"
#include "core/standings.hpp"

using namespace vigilor;

TEST(Standings, LevelOnIgnoredCorporationMakesItVisible) {
    Standings s;
    Pilot p = new_pilot("Alpha One");
    p.corp_name = "Corp A";
    set_ignored(s, StandingKind::Corporation, p, true);
    EXPECT_EQ(s.corporations["Corp A"], (StandingValue{StandingLevel::None, Visibility::Ignored}));
    // The table entry is found through the pilot's corp_name, "Corp A".
    set_level(s, StandingKind::Corporation, p, StandingLevel::LightBlue);
    EXPECT_EQ(s.corporations["Corp A"], (StandingValue{StandingLevel::LightBlue, Visibility::Visible}));
    ASSERT_TRUE(p.standing);
    EXPECT_EQ(*p.standing, (std::vector<StandingEntry>{{StandingKind::Corporation, StandingLevel::LightBlue, Visibility::Visible}}));
}
