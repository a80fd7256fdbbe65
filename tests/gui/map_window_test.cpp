// The map window drawn headless: opened from the toolbar, every system of the neighbourhood
// drawn, a click centring the map on a system until the player goes back to following.
#include <gtest/gtest.h>

#include "../core/intel/map_fixture.hpp"
#include "core/board/board.hpp"
#include "headless.hpp"

namespace vigilor {
namespace {

// A board that knows the player is in 1DQ1-A, with one frame already drawn. That first frame
// matters because click() looks its target up among the rectangles of the previous frame and
// returns false when there are none.
struct MapWindowTest : ::testing::Test {
    MapWindowTest() {
        // The deleter does nothing because game_map() hands out a reference the fixture does not
        // own; a plain shared_ptr would delete it.
        board.intel.map = std::shared_ptr<const StarMap>(&game_map(), [](const StarMap*) {});
        board.configuration.watch_intel = true;
        ChatMessage here;
        here.channel_name = "Local";
        here.listener = "Mark Ashford";
        here.author = "EVE System";
        here.text = "Channel changed to Local : 1DQ1-A*";
        here.time = GameClock::now();
        here.local = true;
        // The "Channel changed to Local" line is what places the player. Both tests expect the map
        // to centre on 1DQ1-A because of it.
        board.intel.watch.take({here}, game_map(), {}, here.time);
        ui.frame(board);
    }
    std::size_t systems_drawn() const {
        std::size_t n = 0;
        // "map:window" and "map:unpin" share the prefix, so the rest of the id must also name a
        // system to be counted.
        for (const auto& [id, rect] : ui.rects)
            if (id.rfind("map:", 0) == 0 && game_map().find(std::string_view(id).substr(4))) ++n;
        return n;
    }
    ThreatBoard board;
    testing::Headless ui;
};

TEST_F(MapWindowTest, OpensFromTheToolbarAndDrawsTheNeighbourhood) {
    EXPECT_FALSE(ui.rects.contains("map:window"));
    ASSERT_TRUE(ui.click(board, "toolbar:\U0001F5FA Map"));
    EXPECT_TRUE(board.configuration.show_map);
    ui.idle(board);
    ASSERT_TRUE(ui.rects.contains("map:1DQ1-A"));
    // map_jumps is left at its default here, so the 5 has to match that default.
    EXPECT_EQ(systems_drawn(), game_map().jumps_from(id_of("1DQ1-A"), 5).size());
    // Every label inside the window.
    const auto [lo, hi] = ui.rects.at("map:window");
    for (const auto& [id, rect] : ui.rects)
        if (id.rfind("map:", 0) == 0 && game_map().find(std::string_view(id).substr(4))) {
            EXPECT_GE(rect.first.x, lo.x) << id;
            EXPECT_GE(rect.first.y, lo.y) << id;
            EXPECT_LE(rect.second.x, hi.x) << id;
            EXPECT_LE(rect.second.y, hi.y) << id;
        }
    EXPECT_EQ(board.map_view.layouts.computed(), 1u);  // laid out once, not every frame
}

TEST_F(MapWindowTest, AClickCentresTheMapUntilThePlayerGoesBackToFollowing) {
    board.configuration.show_map = true;
    board.configuration.map_jumps = 2;
    ui.idle(board);
    // A direct neighbour lies within the two jumps set above, so its label is there to be clicked.
    const SolarSystem* next = game_map().find(game_map().neighbours(id_of("1DQ1-A"))[0]);
    ASSERT_TRUE(ui.click(board, "map:" + next->name));
    ui.idle(board);
    ASSERT_TRUE(ui.rects.contains("map:unpin"));
    // The watch still places the player in 1DQ1-A; the pinned system takes precedence over it.
    EXPECT_EQ(board.map_view.follow.centre(board.intel.watch), next->id);
    ASSERT_TRUE(ui.click(board, "map:unpin"));
    EXPECT_EQ(board.map_view.follow.centre(board.intel.watch), id_of("1DQ1-A"));
    ui.idle(board);
    EXPECT_FALSE(ui.rects.contains("map:unpin"));
}

}  // namespace
}  // namespace vigilor
