#include "core/view/map_layout.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace vigilor {
namespace {

// A gate drawn this many lines long (the median one, before labels push systems apart).
constexpr float GATE_LENGTH = 3.2f;
constexpr float RADIAL_POWER = 0.5f;
// The first rounds also pull each system back toward its place on the game's map, by this
// share of the way, so that the layout stays recognisable.
constexpr int PULLING_ROUNDS = 40;
constexpr float PULL = 0.08f;
constexpr int MOST_ROUNDS = 150;
// What the rounds leave overlapping, the settling moves to the nearest free place: steps of
// this across, of a label's height and gap up or down.
constexpr float STEP_ACROSS = 0.5f;
constexpr float STEP_DOWN = MAP_LABEL_HEIGHT + MAP_LABEL_GAP;

float overlap_x(const MapNode& a, const MapNode& b) {
    return (a.width + b.width) / 2 + MAP_LABEL_GAP - std::abs(a.x - b.x);
}
float overlap_y(const MapNode& a, const MapNode& b) { return MAP_LABEL_HEIGHT + MAP_LABEL_GAP - std::abs(a.y - b.y); }

// One round of pushing apart every pair of overlapping labels, each half the way (the centre
// stays put: the other one goes all of it). Pairs are found by sweeping along x. Returns
// whether any pair overlapped.
bool push_apart(std::vector<MapNode>& nodes, float widest) {
    std::vector<std::uint32_t> order(nodes.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return nodes[a].x != nodes[b].x ? nodes[a].x < nodes[b].x : a < b;
    });
    bool any = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            MapNode& a = nodes[order[i]];
            MapNode& b = nodes[order[j]];
            if (b.x - a.x > (a.width + widest) / 2 + MAP_LABEL_GAP) break;
            const float ox = overlap_x(a, b);
            const float oy = overlap_y(a, b);
            if (ox <= 0 || oy <= 0) continue;
            any = true;
            // The smaller way out; labels are wide, so mostly up or down. A tie is broken by the
            // nodes' order, never by chance.
            const bool vertical = oy <= ox;
            const float amount = (vertical ? oy : ox) + 1e-4f;
            float direction = vertical ? (b.y - a.y) : (b.x - a.x);
            if (direction == 0) direction = order[j] > order[i] ? 1.0f : -1.0f;
            const float sign = direction > 0 ? 1.0f : -1.0f;
            const bool a_fixed = order[i] == 0, b_fixed = order[j] == 0;
            const float a_share = a_fixed ? 0.0f : (b_fixed ? 1.0f : 0.5f);
            const float b_share = 1.0f - a_share;
            if (vertical) {
                a.y -= sign * amount * a_share;
                b.y += sign * amount * b_share;
            } else {
                a.x -= sign * amount * a_share;
                b.x += sign * amount * b_share;
            }
        }
    }
    return any;
}

// The labels placed so far, by cell, for the settling's overlap checks.
class PlacedLabels {
public:
    PlacedLabels(const std::vector<MapNode>& nodes, float widest)
        : nodes_(nodes), cell_w_(widest + MAP_LABEL_GAP), cell_h_(MAP_LABEL_HEIGHT + MAP_LABEL_GAP) {}

    bool free(const MapNode& node) const {
        const auto [cx, cy] = cell(node);
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy) {
                const auto it = cells_.find(key(cx + dx, cy + dy));
                if (it == cells_.end()) continue;
                for (std::uint32_t other : it->second)
                    if (labels_overlap(node, nodes_[other])) return false;
            }
        return true;
    }
    void add(std::uint32_t index) {
        const auto [cx, cy] = cell(nodes_[index]);
        cells_[key(cx, cy)].push_back(index);
    }

private:
    std::pair<long, long> cell(const MapNode& node) const {
        return {std::lround(std::floor(node.x / cell_w_)), std::lround(std::floor(node.y / cell_h_))};
    }
    static std::uint64_t key(long x, long y) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
    }
    const std::vector<MapNode>& nodes_;
    float cell_w_, cell_h_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

// From the centre outward, each label stays where it is when it overlaps none placed before
// it, and otherwise takes the nearest free place on a grid of steps around it (the nearer
// ring first; in a ring, the smallest move, ties in a fixed order).
void settle(std::vector<MapNode>& nodes, float widest) {
    PlacedLabels placed(nodes, widest);
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        MapNode& node = nodes[i];
        const float x = node.x, y = node.y;
        for (int ring = 0; !placed.free(node); ++ring) {
            float best = -1;
            MapNode candidate = node;
            for (int a = -ring; a <= ring; ++a)
                for (int b = -ring; b <= ring; ++b) {
                    if (std::max(std::abs(a), std::abs(b)) != ring) continue;
                    MapNode tried = node;
                    tried.x = x + static_cast<float>(a) * STEP_ACROSS;
                    tried.y = y + static_cast<float>(b) * STEP_DOWN;
                    const float distance = std::hypot(tried.x - x, tried.y - y);
                    if ((best < 0 || distance < best) && placed.free(tried)) {
                        best = distance;
                        candidate = tried;
                    }
                }
            if (best >= 0) {
                node = candidate;
                break;
            }
        }
        placed.add(i);
    }
}

bool any_overlap(const std::vector<MapNode>& nodes, float widest) {
    PlacedLabels placed(nodes, widest);
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        if (!placed.free(nodes[i])) return true;
        placed.add(i);
    }
    return false;
}

// Draws the labels in toward the centre, across and then up and down, as far as they go
// without overlapping: the space the projection leaves between systems becomes larger text
// when the window fits the map in.
void compact(std::vector<MapNode>& nodes, float widest) {
    for (const bool across : {true, false}) {
        const std::vector<MapNode> spread = nodes;
        float low = 0.1f, high = 1.0f;  // `high` always fits
        for (int step = 0; step < 14; ++step) {
            const float factor = (low + high) / 2;
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                if (across) nodes[i].x = spread[i].x * factor;
                else nodes[i].y = spread[i].y * factor;
            }
            (any_overlap(nodes, widest) ? low : high) = factor;
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (across) nodes[i].x = spread[i].x * high;
            else nodes[i].y = spread[i].y * high;
        }
    }
}

}  // namespace

bool labels_overlap(const MapNode& a, const MapNode& b) { return overlap_x(a, b) > 1e-3f && overlap_y(a, b) > 1e-3f; }

MapLayout lay_out_map(const StarMap& map, SystemId centre, int jumps, const LabelWidth& width) {
    MapLayout layout;
    layout.centre = centre;
    layout.jumps = jumps;
    const SolarSystem* middle = map.find(centre);
    if (!middle) return layout;
    const auto reached = map.jumps_from(centre, jumps);
    std::unordered_map<SystemId, std::uint32_t> index;
    std::vector<std::pair<float, float>> anchors;
    for (const SystemJumps& s : reached) {
        const SolarSystem* system = map.find(s.system);
        index.emplace(s.system, static_cast<std::uint32_t>(layout.nodes.size()));
        MapNode node;
        node.system = s.system;
        node.jumps = s.jumps;
        node.x = static_cast<float>(system->x - middle->x);
        node.y = static_cast<float>(middle->z - system->z);  // north up
        node.width = width(system->name) + MAP_LABEL_PAD;
        node.other_region = system->region != middle->region;
        layout.nodes.push_back(node);
    }
    // Far systems are drawn in: each distance from the centre taken to this power, directions
    // kept, so that a long regional gate does not leave the rest of the map tiny.
    for (MapNode& node : layout.nodes) {
        const float r = std::hypot(node.x, node.y);
        if (r <= 0) continue;
        const float drawn_in = std::pow(r, RADIAL_POWER) / r;
        node.x *= drawn_in;
        node.y *= drawn_in;
    }
    std::vector<float> lengths;
    for (std::uint32_t i = 0; i < layout.nodes.size(); ++i)
        for (SystemId next : map.neighbours(layout.nodes[i].system)) {
            const auto it = index.find(next);
            if (it == index.end() || it->second <= i) continue;
            layout.edges.push_back({i, it->second});
            const MapNode& a = layout.nodes[i];
            const MapNode& b = layout.nodes[it->second];
            lengths.push_back(std::hypot(a.x - b.x, a.y - b.y));
        }
    // Scale the light-years so that the median gate is GATE_LENGTH lines long.
    float scale = 1.0f;
    if (!lengths.empty()) {
        std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2), lengths.end());
        const float median = lengths[lengths.size() / 2];
        if (median > 0) scale = GATE_LENGTH / median;
    }
    float widest = 0;
    for (MapNode& node : layout.nodes) {
        node.x *= scale;
        node.y *= scale;
        anchors.emplace_back(node.x, node.y);
        widest = std::max(widest, node.width);
    }
    for (int round = 0; round < MOST_ROUNDS; ++round) {
        if (round < PULLING_ROUNDS)
            for (std::size_t i = 1; i < layout.nodes.size(); ++i) {
                layout.nodes[i].x += (anchors[i].first - layout.nodes[i].x) * PULL;
                layout.nodes[i].y += (anchors[i].second - layout.nodes[i].y) * PULL;
            }
        if (!push_apart(layout.nodes, widest) && round >= PULLING_ROUNDS) break;
    }
    settle(layout.nodes, widest);
    compact(layout.nodes, widest);
    for (const MapNode& node : layout.nodes) {
        layout.half_width = std::max(layout.half_width, std::abs(node.x) + node.width / 2);
        layout.half_height = std::max(layout.half_height, std::abs(node.y) + MAP_LABEL_HEIGHT / 2);
    }
    return layout;
}

}  // namespace vigilor
