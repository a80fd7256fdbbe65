/*
 * Checks how standings kept by group name reach a pilot's own list. set_ignored and set_level
 * change the shared Standings and the pilot passed in, while sync_pilot_standings rebuilds the
 * pilot's copy from the names the pilot carries now and reports whether it changed. A pilot's copy
 * can therefore be out of date until the next sync.
 */
#include <gtest/gtest.h>

#include "core/records/pilot.hpp"
#include "core/records/standings.hpp"

using namespace vigilor;

TEST(Standings, LevelOnIgnoredCorporationMakesItVisible) {
    Standings s;
    Pilot p = new_pilot("Alpha One");
    p.corp_name = "Corp A";
    set_ignored(s, StandingKind::Corporation, p, true);
    EXPECT_EQ(s.corporations["Corp A"], (StandingValue{StandingLevel::None, Visibility::Ignored}));
    // Giving a level also lifts the ignore, and p carries the new entry without a separate sync.
    set_level(s, StandingKind::Corporation, p, StandingLevel::LightBlue);
    EXPECT_EQ(s.corporations["Corp A"], (StandingValue{StandingLevel::LightBlue, Visibility::Visible}));
    ASSERT_TRUE(p.standing);
    EXPECT_EQ(*p.standing, (std::vector<StandingEntry>{{StandingKind::Corporation, StandingLevel::LightBlue, Visibility::Visible}}));
}

// A pilot who leaves a corporation or alliance with a standing stops carrying it at the next
// copy, whether the new group is not named yet, has no standing, or has one of its own.
TEST(Standings, StandingOfTheGroupLeftStopsApplying) {
    Standings s;
    s.corporations["Blue Corp"] = {StandingLevel::DarkBlue, Visibility::Visible};
    s.corporations["Red Corp"] = {StandingLevel::Terrible, Visibility::Visible};
    s.alliances["Blue Alliance"] = {StandingLevel::LightBlue, Visibility::Visible};
    struct Case { std::optional<std::string> corp, alliance; std::vector<StandingEntry> expected; };
    const Case cases[] = {
        {std::nullopt, std::nullopt, {}},
        {"Plain Corp", "Plain Alliance", {}},
        {"Red Corp", std::nullopt, {{StandingKind::Corporation, StandingLevel::Terrible, Visibility::Visible}}},
    };
    for (const auto& c : cases) {
        Pilot p = new_pilot("Mover");
        p.corp_name = "Blue Corp";
        p.alliance_name = "Blue Alliance";
        set_level(s, StandingKind::Personal, p, StandingLevel::Bad);
        EXPECT_TRUE(sync_pilot_standings(s, p));
        // One entry each for the pilot, Blue Corp and Blue Alliance.
        ASSERT_EQ(p.standing->size(), 3u);
        p.corp_name = c.corp;
        p.alliance_name = c.alliance;
        EXPECT_TRUE(sync_pilot_standings(s, p));
        // The personal standing belongs to the pilot, so it survives each move and comes first in
        // the list.
        std::vector<StandingEntry> expected{{StandingKind::Personal, StandingLevel::Bad, Visibility::Visible}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(*p.standing, expected) << c.corp.value_or("(none)");
        // A second sync with nothing altered must report no change.
        EXPECT_FALSE(sync_pilot_standings(s, p));
        s.pilots.clear();
    }
}
