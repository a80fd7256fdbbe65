// The real toolbar, its two popups and the About window drawn headless.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/board/autosave.hpp"
#include "core/board/board.hpp"
#include "core/view/cells.hpp"
#include "headless.hpp"

namespace vigilor {
namespace {

// Clicks the toolbar headlessly by the labels of its buttons and checks the effect on the board
// and on what the headless window recorded. Each test starts with a new board that holds two
// pilots and has been drawn once. A test then changes the board by a click or directly, draws
// again where needed, and looks labels up in ui.rects to see what is on screen. Opened links and
// requested window levels are collected in ui.opened and ui.levels.
struct ToolbarTest : ::testing::Test {
    ToolbarTest() {
        for (const char* name : {"Alice", "Bob"}) {
            Pilot p;
            p.name = name;
            auto h = make_handle(std::move(p));
            // The same handle goes under the pilot's name in both maps, so the Clear test can tell
            // emptying the board from emptying the store.
            board.store[name] = h;
            board.board[name] = h;
        }
        // The maps were filled directly, so the change flag is raised by hand before the first
        // frame is drawn.
        board.pilots_changed->store(true);
        next_frame();
    }
    void next_frame() { ui.frame(board); }
    ThreatBoard board;
    testing::Headless ui;
};

TEST_F(ToolbarTest, AboutOpensAndOnlyItsCloseButtonCloses) {
    ASSERT_TRUE(ui.click(board, "toolbar:\u2139  About"));
    EXPECT_TRUE(board.about_open);
    // A second click must leave the window open: unlike the Cols and Config buttons, About does
    // not toggle.
    ASSERT_TRUE(ui.click(board, "toolbar:\u2139  About"));
    EXPECT_TRUE(board.about_open);
    ASSERT_TRUE(ui.click(board, "link:" + std::string(tools_page())));
    ASSERT_TRUE(ui.click(board, "link:" + std::string(community_invite())));
    EXPECT_EQ(ui.opened, (std::vector<std::string>{std::string(project_page()), std::string(community_invite())}));
    ASSERT_TRUE(ui.click(board, "about:Close"));
    EXPECT_FALSE(board.about_open);
}

TEST_F(ToolbarTest, OnTopFlipsAndAsksForTheWindowLevel) {
    // Starting from false, the two clicks go to true and back, so ui.levels must hold one request
    // for each flip, in that order.
    board.configuration.on_top = false;
    ASSERT_TRUE(ui.click(board, "toolbar:\U0001F4CC On-Top"));
    ASSERT_TRUE(ui.click(board, "toolbar:\U0001F4CC On-Top"));
    EXPECT_FALSE(board.configuration.on_top);
    EXPECT_EQ(ui.levels, (std::vector<bool>{true, false}));
}

TEST_F(ToolbarTest, AFailingSaveIsMarkedUntilASaveSucceeds) {
    EXPECT_FALSE(ui.rects.count("toolbar:save-failed"));
    // No save runs here: an entry in save_failures is enough to bring up the mark in the next
    // frame, and emptying the map removes it.
    board.save_failures["pilots.json"] = "Permission denied";
    next_frame();
    EXPECT_TRUE(ui.rects.count("toolbar:save-failed"));
    board.save_failures.clear();
    next_frame();
    EXPECT_FALSE(ui.rects.count("toolbar:save-failed"));
}

TEST_F(ToolbarTest, ClearEmptiesTheBoardButNotTheStore) {
    ASSERT_TRUE(ui.click(board, "toolbar:\u2796 Clear"));
    EXPECT_TRUE(board.board.empty());
    EXPECT_EQ(board.store.size(), 2u);
    next_frame();
    EXPECT_FALSE(ui.rects.count("name:Alice"));
}

TEST_F(ToolbarTest, ColumnMenuTogglesAndSwitchesColumns) {
    ASSERT_TRUE(ui.click(board, "toolbar:\u2630 Cols"));
    ASSERT_TRUE(ui.rects.count("switch:State\t"));
    // Taken while the State column is still shown, to compare with the position after it is
    // hidden.
    const float with_state = ui.rects.at("name:Alice").first.x;
    ASSERT_TRUE(ui.click(board, "switch:State\t"));
    EXPECT_FALSE(board.configuration.column_state);
    next_frame();
    EXPECT_FALSE(ui.rects.count("mark:Alice:0"));
    EXPECT_LT(ui.rects.at("name:Alice").first.x, with_state);  // Pilot is now first, after its 4-point gap
    ASSERT_TRUE(ui.click(board, "toolbar:\u2630 Cols"));  // the button closes its open menu
    ui.idle(board);
    EXPECT_FALSE(ui.rects.count("switch:State\t"));
}

TEST_F(ToolbarTest, ConfigurationPopup) {
    const auto dir = std::filesystem::temp_directory_path() / "vigilor-toolbar-test";
    // Files left by an earlier, aborted run would satisfy the existence checks below, so the
    // directory starts out empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    board.data_dir = dir;
    ASSERT_TRUE(ui.click(board, "toolbar:\U0001F6E0 Config"));
    ASSERT_TRUE(ui.click(board, "switch:Show ignored standings."));
    EXPECT_TRUE(board.configuration.show_ignored);
    ASSERT_TRUE(ui.click(board, "toolbar:\U0001F504 Check for updates"));
    EXPECT_EQ(ui.opened.back(), std::string(project_page()));
    ASSERT_TRUE(ui.rects.count("toolbar:\U0001F4C2 Open DataDir"));
    ::testing::internal::CaptureStdout();
    ui.click(board, "toolbar:\U0001F4C2 Open DataDir");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "our path is .\n");
    EXPECT_EQ(ui.opened.back(), ".");
    ASSERT_TRUE(ui.click(board, "toolbar:\U0001F4BE Force Save"));
    wait_for_saves(board);  // the files are written in the background
    for (const char* file : {"threat.conf", "pilots.json", "standings.json", "corporation_map.dat",
                             "alliance_map.dat", "ship_map.dat"})
        EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(ui.click(board, "toolbar:\U0001F6E0 Config"));  // the button closes its open popup
    ui.idle(board);
    EXPECT_FALSE(ui.rects.count("toolbar:\U0001F4BE Force Save"));
}

}  // namespace
}  // namespace vigilor
