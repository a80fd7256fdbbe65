#pragma once
// The map's layout: the systems within some jumps of a centre, placed as the game's own map
// projects them (the x and z of each system's centre, north up; far ones drawn in toward the
// centre, each in its own direction), scaled so that a gate is a
// few label heights long, then pushed apart for some rounds, and what still overlaps moved to
// the nearest free place, so that no two labels overlap; last, drawn in toward the centre as
// far as they go without overlapping. No chance is involved: the same
// neighbourhood always lays out the same way. Units: one line of label text.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/intel/star_map.hpp"

namespace vigilor {

// A label is its text's width plus this, and this high (text height 1).
inline constexpr float MAP_LABEL_PAD = 0.8f;
inline constexpr float MAP_LABEL_HEIGHT = 1.4f;
// Labels are kept at least this far apart.
inline constexpr float MAP_LABEL_GAP = 0.3f;

struct MapNode {
    SystemId system = 0;
    int jumps = 0;      // from the centre
    float x = 0;        // the label's centre; the centre system's is (0, 0); y grows southward
    float y = 0;
    float width = 0;    // the label's width
    bool other_region = false;  // not in the centre's region
};

struct MapEdge {
    std::uint32_t a = 0;  // indices into the nodes
    std::uint32_t b = 0;
};

struct MapLayout {
    SystemId centre = 0;
    int jumps = 0;
    std::vector<MapNode> nodes;  // the centre first, then outward
    std::vector<MapEdge> edges;  // every gate between two of them, once
    float half_width = 0;   // the farthest label edge from the centre, across and up or down
    float half_height = 0;
};

// The width of a system's name in lines of text (the window measures it with its font).
using LabelWidth = std::function<float(std::string_view)>;

// Lays out every system within `jumps` of `centre` (none for an unknown centre). Only gates
// bring systems in, so a centre without any (wormhole space, Thera) is laid out alone, and no
// gateless system ever widens another centre's bounds.
MapLayout lay_out_map(const StarMap& map, SystemId centre, int jumps, const LabelWidth& width);

// Whether two labels are closer than MAP_LABEL_GAP.
bool labels_overlap(const MapNode& a, const MapNode& b);

}  // namespace vigilor
