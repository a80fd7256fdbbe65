// The map's layout: the centre in the middle, every system within the distance and none
// beyond, no two labels overlapping, and the same neighbourhood laid out the same way.
#include "core/view/map_layout.hpp"

#include <gtest/gtest.h>

#include <set>

#include "../intel/map_fixture.hpp"

namespace vigilor {
namespace {

// Roughly a proportional font's width: 0.6 lines a character.
float width_of(std::string_view name) { return 0.6f * static_cast<float>(name.size()); }

TEST(MapLayout, PlacesTheNeighbourhoodAroundTheCentreWithoutOverlaps) {
    const struct { const char* centre; int jumps; } cases[] = {
        {"1DQ1-A", 1}, {"1DQ1-A", 5}, {"1DQ1-A", 10}, {"Jita", 3}, {"Jita", 10}, {"MO-GZ5", 7}, {"Thera", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.centre) + " " + std::to_string(c.jumps));
        const SystemId centre = id_of(c.centre);
        const MapLayout layout = lay_out_map(game_map(), centre, c.jumps, width_of);
        const auto within = game_map().jumps_from(centre, c.jumps);
        ASSERT_EQ(layout.nodes.size(), within.size());
        std::set<SystemId> placed;
        for (const MapNode& node : layout.nodes) {
            placed.insert(node.system);
            EXPECT_LE(node.jumps, c.jumps);
            EXPECT_EQ(game_map().jumps(centre, node.system), node.jumps);
        }
        EXPECT_EQ(placed.size(), within.size());
        ASSERT_FALSE(layout.nodes.empty());
        EXPECT_EQ(layout.nodes[0].system, centre);
        EXPECT_EQ(layout.nodes[0].x, 0.0f);
        EXPECT_EQ(layout.nodes[0].y, 0.0f);
        int overlapping = 0;
        for (std::size_t i = 0; i < layout.nodes.size(); ++i)
            for (std::size_t j = i + 1; j < layout.nodes.size(); ++j)
                overlapping += labels_overlap(layout.nodes[i], layout.nodes[j]);
        EXPECT_EQ(overlapping, 0);
        for (const MapEdge& e : layout.edges) {
            const auto& n = game_map().neighbours(layout.nodes[e.a].system);
            EXPECT_NE(std::find(n.begin(), n.end(), layout.nodes[e.b].system), n.end());
        }
        const MapLayout again = lay_out_map(game_map(), centre, c.jumps, width_of);
        ASSERT_EQ(again.nodes.size(), layout.nodes.size());
        for (std::size_t i = 0; i < layout.nodes.size(); ++i) {
            EXPECT_EQ(again.nodes[i].x, layout.nodes[i].x);
            EXPECT_EQ(again.nodes[i].y, layout.nodes[i].y);
        }
    }
}

// A wormhole system, Thera or a Jove system in the middle stands alone, its own label the
// bounds: their light-years lie far from the rest of the map.
TEST(MapLayout, LaysOutAGatelessCentreAlone) {
    for (const char* name : {"Thera", "J140521", "YBYX-1"}) {
        SCOPED_TRACE(name);
        const MapLayout layout = lay_out_map(game_map(), id_of(name), 10, width_of);
        ASSERT_EQ(layout.nodes.size(), 1u);
        EXPECT_EQ(layout.nodes[0].system, id_of(name));
        EXPECT_EQ(layout.nodes[0].x, 0.0f);
        EXPECT_EQ(layout.nodes[0].y, 0.0f);
        EXPECT_FALSE(layout.nodes[0].other_region);
        EXPECT_TRUE(layout.edges.empty());
        EXPECT_FLOAT_EQ(layout.half_width, (width_of(name) + MAP_LABEL_PAD) / 2);
        EXPECT_FLOAT_EQ(layout.half_height, MAP_LABEL_HEIGHT / 2);
    }
    EXPECT_TRUE(lay_out_map(game_map(), 1, 10, width_of).nodes.empty());
}

TEST(MapLayout, KeepsTheGameMapsDirections) {
    // Jita's neighbours keep their side of it: east stays east, north stays north.
    const MapLayout layout = lay_out_map(game_map(), id_of("Jita"), 1, width_of);
    const SolarSystem& jita = *game_map().find(id_of("Jita"));
    int kept = 0;
    for (const MapNode& node : layout.nodes) {
        if (node.system == jita.id) continue;
        const SolarSystem& s = *game_map().find(node.system);
        kept += ((s.x > jita.x) == (node.x > 0)) && ((s.z > jita.z) == (node.y < 0));
    }
    EXPECT_GE(kept, static_cast<int>(layout.nodes.size()) - 2);
}

}  // namespace
}  // namespace vigilor
