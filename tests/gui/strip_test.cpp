// The strip of the Local's groups drawn headless: counts in standing colours, a click that
// shows one group alone, "+N more" when the line is full, the pilots waiting for statistics.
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
        return h;
    }
    void next_frame() {
        propagate_standings(board);
        rebuild_display_list(board);
        ui.frame(board);
    }
    bool row_drawn(const std::string& name) const { return ui.rects.count("name:" + name) != 0; }

    ThreatBoard board;
    testing::Headless ui;
};

TEST_F(StripTest, GroupsCountTheTableWithIgnoredApart) {
    next_frame();
    const LocalStrip strip = build_local_strip(board.display_list, board.standings, true, false);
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
    EXPECT_EQ(group_text(build_local_strip(board.display_list, board.standings, false, true).groups[0]),
              "Red Alliance 4");
    EXPECT_TRUE(ui.rects.count("strip:RED"));
    EXPECT_TRUE(ui.rects.count("strip:C3"));
    EXPECT_TRUE(ui.rects.count("strip:?"));
    EXPECT_FALSE(ui.rects.count("strip:more"));
    EXPECT_FALSE(ui.rects.count("strip:waiting"));
}

TEST_F(StripTest, AClickShowsOneGroupAloneAndAgainShowsEveryone) {
    next_frame();
    ASSERT_TRUE(ui.click(board, "strip:C3"));
    ASSERT_TRUE(board.strip_filter);
    EXPECT_EQ(*board.strip_filter, (StripFilter{Group::Corporation, 98000003}));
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

TEST_F(StripTest, RightClickOpensTheGroupsStandingsMenu) {
    next_frame();
    ASSERT_TRUE(ui.click(board, "strip:C3", ImGuiMouseButton_Right));
    ASSERT_TRUE(ui.click(board, "menu:+10 Excellent"));
    EXPECT_EQ(board.standings.corporations.at("Corporation 3"), (StandingValue{StandingLevel::DarkBlue, Visibility::Visible}));
    next_frame();
    const LocalStrip strip = build_local_strip(board.display_list, board.standings, true, false);
    EXPECT_EQ(strip.groups[1].colour, level_info(StandingLevel::DarkBlue).colour);
}

TEST_F(StripTest, AFullLineEndsInMoreAndWaitingPilotsAreCounted) {
    for (uint64_t c = 10; c < 90; ++c) add("Solo " + std::to_string(c), 98100000 + c, 0);
    board.statistics_waiting = 12;
    next_frame();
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
