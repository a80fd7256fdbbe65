// The strip of the Local's groups drawn headless: counts in standing colours, a click that
// shows one group alone, "+N more" when the line is full, the militias after the groups, the
// pilots waiting for statistics.
#include <gtest/gtest.h>

#include "core/board/board.hpp"
#include "core/view/local_strip.hpp"
#include "headless.hpp"

namespace vigilor {
namespace {

constexpr uint64_t ALLIANCE = 99000001;

struct StripTest : ::testing::Test {
    StripTest() {
        ui.with_strip = true;
        board.pilots_changed->store(true);
        // Four in the alliance over two corporations (one of them ignored), two in a
        // corporation of no alliance, one whose corporation is not known yet.
        add("Anna", 98000001, ALLIANCE);
        add("Arno", 98000001, ALLIANCE);
        add("Axel", 98000002, ALLIANCE);
        add("Ayla", 98000002, ALLIANCE)->write()->standing =
            std::vector<StandingEntry>{{StandingKind::Personal, StandingLevel::None, Visibility::Ignored}};
        add("Carl", 98000003, 0);
        add("Cora", 98000003, 0);
        add("Newt", 0, 0);
        board.standings.alliances["Red Alliance"] = {StandingLevel::Bad, Visibility::Visible};
    }
    PilotHandle add(const std::string& name, uint64_t corp, uint64_t alliance) {
        Pilot p = new_pilot(name);
        p.corp_id = corp;
        if (corp != 0) {
            p.corp_name = "Corporation " + std::to_string(corp % 10);
            p.corp_ticker = "C" + std::to_string(corp % 10);
        }
        p.alliance_id = alliance;
        if (alliance != 0) {
            p.alliance_name = "Red Alliance";
            p.alliance_ticker = "RED";
        }
        auto h = make_handle(std::move(p));
        board.store[name] = h;
        board.board[name] = h;
        board.pilots_changed->store(true);
        return h;
    }
    void next_frame() { ui.frame(board); }
    bool row_drawn(const std::string& name) const { return ui.rects.count("name:" + name) != 0; }

    ThreatBoard board;
    testing::Headless ui;
};

TEST_F(StripTest, GroupsCountTheTableWithIgnoredApart) {
    next_frame();
    const LocalStrip strip = build_local_strip(board.display_list, board.standings, true, false, {});
    ASSERT_EQ(strip.groups.size(), 3u);
    EXPECT_EQ(group_text(strip.groups[0]), "RED 3 (+1 ignored)");
    EXPECT_EQ(strip.groups[0].colour, level_info(StandingLevel::Bad).colour);
    EXPECT_EQ(strip.groups[0].corporations, (std::vector<StripCount>{{"C1", 2}, {"C2", 1}}));
    EXPECT_EQ(group_text(strip.groups[1]), "C3 2");
    EXPECT_EQ(strip.groups[1].colour, level_info(StandingLevel::None).colour);
    // The pilot whose corporation is not known yet counts too: 3 + 1 + 2 + 1 = the table's 7.
    EXPECT_EQ(group_text(strip.groups[2]), "? 1");
    EXPECT_EQ(strip.groups[2].colour, level_info(StandingLevel::None).colour);
    EXPECT_FALSE(strip.groups[2].member);
    std::size_t counted = 0;
    for (const StripGroup& g : strip.groups) counted += g.count + g.ignored;
    EXPECT_EQ(counted, board.display_list.size());
    EXPECT_EQ(group_text(build_local_strip(board.display_list, board.standings, false, true, {}).groups[0]),
              "Red Alliance 4");
    EXPECT_TRUE(ui.rects.count("strip:RED"));
    EXPECT_TRUE(ui.rects.count("strip:C3"));
    EXPECT_TRUE(ui.rects.count("strip:?"));
    EXPECT_FALSE(ui.rects.count("strip:more"));
    EXPECT_FALSE(ui.rects.count("strip:waiting"));
}

// Until its name arrives a group shows a placeholder with its count, never its bare id;
// then its name, while its ticker is still on the way.
TEST_F(StripTest, AGroupNotNamedYetShowsAPlaceholderWithItsCount) {
    constexpr uint64_t UNNAMED = 99000009;
    std::vector<PilotHandle> newcomers;
    for (const char* name : {"Una", "Uli"}) {
        Pilot p = new_pilot(name);
        p.corp_id = 98000009;
        p.alliance_id = UNNAMED;
        newcomers.push_back(make_handle(std::move(p)));
    }
    const auto group_of = [&](const LocalStrip& strip) {
        for (const StripGroup& g : strip.groups)
            if (g.key == StripFilter{StripKind::Alliance, UNNAMED}) return g;
        return StripGroup{};
    };
    const StripGroup unnamed = group_of(build_local_strip(newcomers, board.standings, true, false, {}));
    EXPECT_EQ(group_text(unnamed), std::string(UNNAMED_GROUP) + " 2");
    EXPECT_EQ(unnamed.corporations, (std::vector<StripCount>{{std::string(UNNAMED_GROUP), 2}}));
    // The names arrive for one member first (any member, not only the first met): the group
    // shows them, and the member whose names are known opens the group's menu.
    newcomers[1]->write()->alliance_name = "Blue Horizon";
    const StripGroup half = group_of(build_local_strip(newcomers, board.standings, true, false, {}));
    EXPECT_EQ(group_text(half), "Blue Horizon 2");
    EXPECT_EQ(half.member, newcomers[1]);
    newcomers[0]->write()->alliance_name = "Blue Horizon";
    EXPECT_EQ(group_text(group_of(build_local_strip(newcomers, board.standings, true, false, {}))), "Blue Horizon 2");
}

TEST_F(StripTest, AClickShowsOneGroupAloneAndAgainShowsEveryone) {
    next_frame();
    ASSERT_TRUE(ui.click(board, "strip:C3"));
    ASSERT_TRUE(board.strip_filter);
    EXPECT_EQ(*board.strip_filter, (StripFilter{StripKind::Corporation, 98000003}));
    next_frame();
    EXPECT_TRUE(row_drawn("Carl"));
    EXPECT_TRUE(row_drawn("Cora"));
    EXPECT_FALSE(row_drawn("Anna"));
    EXPECT_FALSE(row_drawn("Newt"));
    ASSERT_TRUE(ui.click(board, "strip:RED"));  // another group
    next_frame();
    EXPECT_TRUE(row_drawn("Anna"));
    EXPECT_FALSE(row_drawn("Carl"));
    ASSERT_TRUE(ui.click(board, "strip:RED"));  // the same again
    EXPECT_FALSE(board.strip_filter);
    next_frame();
    for (const char* name : {"Anna", "Carl", "Newt"}) EXPECT_TRUE(row_drawn(name)) << name;
}

// While a group is shown alone the toolbar says how many of the table's pilots are shown, and
// the ignored count still covers the whole table (Ayla, of another group).
TEST_F(StripTest, TheCountsSayHowManyOfTheTableAreShown) {
    next_frame();
    EXPECT_TRUE(ui.rects.count("count:\u2022 7 rendered "));
    ASSERT_TRUE(ui.click(board, "strip:C3"));
    next_frame();
    EXPECT_TRUE(ui.rects.count("count:\u2022 2 of 7 shown "));
    EXPECT_TRUE(ui.rects.count("count:\u2716  1 ignored"));
}

// The filter never hides pilots with nothing on screen to say why: switching the strip off
// shows everyone again, and so does the strip switched back on.
TEST_F(StripTest, SwitchingTheStripOffDropsTheFilter) {
    next_frame();
    ASSERT_TRUE(ui.click(board, "strip:C3"));
    next_frame();
    ASSERT_FALSE(row_drawn("Anna"));
    board.configuration.show_local_strip = false;
    next_frame();
    EXPECT_FALSE(board.strip_filter);
    for (const char* name : {"Anna", "Carl", "Newt"}) EXPECT_TRUE(row_drawn(name)) << name;
    EXPECT_TRUE(ui.rects.count("count:\u2022 7 rendered "));
    board.configuration.show_local_strip = true;
    next_frame();
    for (const char* name : {"Anna", "Carl", "Newt"}) EXPECT_TRUE(row_drawn(name)) << name;
}

TEST_F(StripTest, RightClickOpensTheGroupsStandingsMenu) {
    next_frame();
    ASSERT_TRUE(ui.click(board, "strip:C3", ImGuiMouseButton_Right));
    ASSERT_TRUE(ui.click(board, "menu:+10 Excellent"));
    EXPECT_EQ(board.standings.corporations.at("Corporation 3"), (StandingValue{StandingLevel::DarkBlue, Visibility::Visible}));
    next_frame();
    const LocalStrip strip = build_local_strip(board.display_list, board.standings, true, false, {});
    EXPECT_EQ(strip.groups[1].colour, level_info(StandingLevel::DarkBlue).colour);
}

// The militias follow the groups, each with its head count in its faction's colour and the
// faction's name from ESI in its tooltip; a click shows that militia's pilots alone. They keep
// their room when the groups fill the line.
TEST_F(StripTest, MilitiasFollowTheGroupsAndAClickShowsOneAlone) {
    board.store["Anna"]->write()->faction_id = MINMATAR_REPUBLIC;
    board.store["Arno"]->write()->faction_id = MINMATAR_REPUBLIC;
    board.store["Ayla"]->write()->faction_id = MINMATAR_REPUBLIC;  // ignored: counted apart
    board.store["Carl"]->write()->faction_id = GURISTAS_PIRATES;
    board.store["Newt"]->write()->faction_id = 0;
    board.faction_names = {{MINMATAR_REPUBLIC, "Minmatar Republic"}, {GURISTAS_PIRATES, "Guristas Pirates"}};
    next_frame();
    const LocalStrip strip = build_local_strip(board.display_list, board.standings, true, false, board.faction_names);
    ASSERT_EQ(strip.militias.size(), 2u);
    EXPECT_EQ(group_text(strip.militias[0]), "MIN 2 (+1 ignored)");
    EXPECT_EQ(strip.militias[0].name, "Minmatar Republic");
    EXPECT_EQ(strip.militias[0].colour, faction_colours::minmatar);
    EXPECT_EQ(strip.militias[0].corporations, (std::vector<StripCount>{{"RED", 2}}));
    EXPECT_EQ(group_text(strip.militias[1]), "GUR 1");
    EXPECT_EQ(strip.militias[1].corporations, (std::vector<StripCount>{{"C3", 1}}));
    EXPECT_EQ(strip.groups.size(), 3u);  // the groups themselves are as before, "?" included
    ASSERT_TRUE(ui.rects.count("militia:MIN"));
    ASSERT_TRUE(ui.rects.count("militia:GUR"));
    EXPECT_LE(ui.rects.at("strip:C3").second.x, ui.rects.at("militia:MIN").first.x);  // after the groups
    EXPECT_LE(ui.rects.at("militia:MIN").second.x, ui.rects.at("militia:GUR").first.x);
    EXPECT_TRUE(ui.rects.count("faction:Anna"));  // and the table's marks
    EXPECT_FALSE(ui.rects.count("faction:Newt"));

    ASSERT_TRUE(ui.click(board, "militia:MIN"));
    EXPECT_EQ(*board.strip_filter, (StripFilter{StripKind::Militia, MINMATAR_REPUBLIC}));
    next_frame();
    EXPECT_TRUE(row_drawn("Anna"));
    EXPECT_TRUE(row_drawn("Arno"));
    for (const char* name : {"Axel", "Carl", "Cora", "Newt"}) EXPECT_FALSE(row_drawn(name)) << name;
    ASSERT_TRUE(ui.click(board, "militia:MIN"));
    EXPECT_FALSE(board.strip_filter);

    for (uint64_t c = 10; c < 90; ++c) add("Solo " + std::to_string(c), 98100000 + c, 0);
    next_frame();
    EXPECT_TRUE(ui.rects.count("strip:more"));
    ASSERT_TRUE(ui.rects.count("militia:GUR"));
    EXPECT_LE(ui.rects.at("strip:more").second.x, ui.rects.at("militia:MIN").first.x);
}

TEST_F(StripTest, AFullLineEndsInMoreAndWaitingPilotsAreCounted) {
    for (uint64_t c = 10; c < 90; ++c) {
        const PilotHandle solo = add("Solo " + std::to_string(c), 98100000 + c, 0);
        if (c < 22) ui.services.memory->refreshes.claim(solo);  // a refresh under way, not synchronised yet
    }
    next_frame();
    EXPECT_EQ(board.statistics_waiting, 12u);
    EXPECT_TRUE(ui.rects.count("strip:more"));
    EXPECT_TRUE(ui.rects.count("strip:waiting"));
    EXPECT_EQ(waiting_text(12), "\u2026 12 waiting for statistics");
    EXPECT_EQ(more_text(7), "+7 more");
    const auto more = ui.rects.at("strip:more");
    const auto waiting = ui.rects.at("strip:waiting");
    EXPECT_LT(more.second.x, waiting.first.x);
    EXPECT_NEAR(more.first.y, waiting.first.y, 1.0f);  // one line
    board.configuration.show_local_strip = false;
    next_frame();
    EXPECT_FALSE(ui.rects.count("strip:RED"));
}

}  // namespace
}  // namespace vigilor
