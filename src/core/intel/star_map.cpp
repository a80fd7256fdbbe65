/*
 * Parses the map text into sorted arrays and answers name, neighbour and distance queries from
 * them. parse collects systems and regions, sorts them by id, and only then turns neighbour ids
 * into positions, because index_of and region_name search by bisection. The adjacency rows, the
 * name tables and the breadth-first search all work with those positions, while callers pass and
 * receive ids. The name tables hold folded keys, so a query is folded the same way before it is
 * looked up.
 */
#include "core/intel/star_map.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vigilor {
namespace {

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one. A system line ending
// in a tab therefore still has its seventh field, the empty neighbour list. The parts are views
// into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

template <class T>
bool read_number(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The number must fill the whole text: "12a" stops before the end and fails.
    return ec == std::errc() && ptr == end && !text.empty();
}

// The game numbers wormhole systems from here on (J-space, Thera); known space below.
constexpr SystemId FIRST_WORMHOLE_SYSTEM = 31000000;

bool is_dash_name(std::string_view name) {
    if (name.find('-') == std::string_view::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// Dashes dropped, 'o' read as '0': the forms players type null-sec names in.
std::string loose_key(std::string_view folded) {
    // The input must be folded already, since only a lower-case 'o' is replaced: "o-mczr" becomes
    // "0mczr".
    std::string key;
    for (char c : folded) {
        if (c == '-') continue;
        key.push_back(c == 'o' ? '0' : c);
    }
    return key;
}

// Compares only each entry's first member, so a bare key can be sought in a table of pairs sorted
// by that member.
template <class Keys>
auto lower_bound_key(const Keys& keys, std::string_view key) {
    return std::lower_bound(keys.begin(), keys.end(), key,
                            [](const auto& entry, std::string_view k) { return entry.first < k; });
}

}  // namespace

std::string fold_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

Result<StarMap, std::string> StarMap::parse(std::string_view data) {
    StarMap map;
    // Runs parallel to map.systems_, one entry for each system line. The ids stay unresolved until
    // all systems are read, as a line may name a neighbour that comes later.
    std::vector<std::vector<SystemId>> neighbour_ids;
    size_t line_number = 0;
    for (std::string_view line : split(data, '\n')) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto fields = split(line, '\t');
        const auto bad = [&](std::string_view what) {
            return Err("star map line " + std::to_string(line_number) + ": " + std::string(what));
        };
        if (fields.size() == 2) {
            RegionId id = 0;
            if (!read_number(fields[0], id) || fields[1].empty()) return bad("not a region");
            map.regions_.emplace_back(id, std::string(fields[1]));
            continue;
        }
        if (fields.size() != 7) return bad("neither a region nor a system");
        SolarSystem system;
        system.name = std::string(fields[1]);
        if (!read_number(fields[0], system.id) || system.name.empty() || !read_number(fields[2], system.region) ||
            !read_number(fields[3], system.security) || !read_number(fields[4], system.x) ||
            !read_number(fields[5], system.z))
            return bad("not a system");
        std::vector<SystemId> ids;
        if (!fields[6].empty()) {
            for (std::string_view text : split(fields[6], ',')) {
                SystemId id = 0;
                if (!read_number(text, id)) return bad("not a neighbour id");
                ids.push_back(id);
            }
        }
        map.systems_.push_back(std::move(system));
        neighbour_ids.push_back(std::move(ids));
    }
    if (map.systems_.empty()) return Err(std::string("star map: no systems"));
    // Positions are stored as Index; a count beyond its range would make the counter of the loop
    // below wrap and never reach the end.
    if (map.systems_.size() >= std::numeric_limits<Index>::max()) return Err(std::string("star map: too large"));

    // Systems in order of id, their neighbour lists following them.
    std::vector<Index> order(map.systems_.size());
    for (Index i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting positions instead of the systems themselves lets the same order be applied to both
    // parallel lists.
    std::sort(order.begin(), order.end(),
              [&](Index a, Index b) { return map.systems_[a].id < map.systems_[b].id; });
    std::vector<SolarSystem> sorted;
    std::vector<std::vector<SystemId>> sorted_ids;
    for (Index i : order) {
        sorted.push_back(std::move(map.systems_[i]));
        sorted_ids.push_back(std::move(neighbour_ids[i]));
    }
    map.systems_ = std::move(sorted);
    // Pairs compare by id first, so region_name can bisect from here on, and repeated ids stand
    // side by side for the checks below.
    std::sort(map.regions_.begin(), map.regions_.end());
    for (size_t i = 1; i < map.systems_.size(); ++i)
        if (map.systems_[i].id == map.systems_[i - 1].id)
            return Err("star map: system " + std::to_string(map.systems_[i].id) + " appears twice");
    for (size_t i = 1; i < map.regions_.size(); ++i)
        if (map.regions_[i].first == map.regions_[i - 1].first)
            return Err("star map: region " + std::to_string(map.regions_[i].first) + " appears twice");

    // first_ gets one entry more than there are systems. Neighbour counts of 2, 0 and 3 give 0, 2,
    // 2, 5: row i runs from first_[i] to first_[i + 1], and a system without gates has an empty
    // row.
    map.first_.push_back(0);
    for (size_t i = 0; i < map.systems_.size(); ++i) {
        const SolarSystem& system = map.systems_[i];
        if (map.region_name(system.region).empty())
            return Err("star map: " + system.name + " is in an unknown region");
        // This gives neighbours() its order by id. adjacent_ and adjacent_ids_ then grow in step,
        // the positions for the search and the ids for handing out as a span.
        std::sort(sorted_ids[i].begin(), sorted_ids[i].end());
        for (SystemId id : sorted_ids[i]) {
            const auto index = map.index_of(id);
            // A gate leading back to the system itself is refused as well.
            if (!index || *index == i)
                return Err("star map: " + system.name + " has a gate to unknown system " + std::to_string(id));
            map.adjacent_.push_back(*index);
            map.adjacent_ids_.push_back(id);
        }
        map.first_.push_back(static_cast<Index>(map.adjacent_.size()));

        std::string folded = fold_case(system.name);
        // Tested on the name as written, because is_dash_name accepts capitals only and would
        // refuse the folded form.
        if (system.id < FIRST_WORMHOLE_SYSTEM && is_dash_name(system.name)) {
            map.dash_exact_.emplace_back(folded, static_cast<Index>(i));
            map.dash_loose_.emplace_back(loose_key(folded), static_cast<Index>(i));
        }
        map.by_name_.emplace_back(std::move(folded), static_cast<Index>(i));
    }
    std::sort(map.by_name_.begin(), map.by_name_.end());
    std::sort(map.dash_exact_.begin(), map.dash_exact_.end());
    std::sort(map.dash_loose_.begin(), map.dash_loose_.end());
    // Uniqueness is judged on folded names, since find(name) can return only one system: "Jita"
    // and "JITA" would clash.
    for (size_t i = 1; i < map.by_name_.size(); ++i)
        if (map.by_name_[i].first == map.by_name_[i - 1].first)
            return Err("star map: two systems are named " + map.systems_[map.by_name_[i].second].name);
    return map;
}

std::optional<StarMap::Index> StarMap::index_of(SystemId id) const {
    auto it = std::lower_bound(systems_.begin(), systems_.end(), id,
                               [](const SolarSystem& s, SystemId i) { return s.id < i; });
    // lower_bound stops at the first id not below the wanted one, which may be a larger id, so
    // equality still has to be checked.
    if (it == systems_.end() || it->id != id) return std::nullopt;
    return static_cast<Index>(it - systems_.begin());
}

const SolarSystem* StarMap::find(SystemId id) const {
    const auto index = index_of(id);
    return index ? &systems_[*index] : nullptr;
}

const SolarSystem* StarMap::find(std::string_view name) const {
    const std::string key = fold_case(name);
    auto it = lower_bound_key(by_name_, key);
    if (it == by_name_.end() || it->first != key) return nullptr;
    return &systems_[it->second];
}

std::string_view StarMap::region_name(RegionId region) const {
    auto it = std::lower_bound(regions_.begin(), regions_.end(), region,
                               [](const auto& entry, RegionId r) { return entry.first < r; });
    if (it == regions_.end() || it->first != region) return {};
    // The view points into regions_, so it is valid only while the map keeps that string.
    return it->second;
}

std::span<const SystemId> StarMap::neighbours(SystemId system) const {
    const auto index = index_of(system);
    if (!index) return {};
    return std::span<const SystemId>(adjacent_ids_).subspan(first_[*index], first_[*index + 1] - first_[*index]);
}

std::vector<SystemJumps> StarMap::search(Index origin, int max_jumps, std::optional<Index> target) const {
    // The queue doubles as the answer: systems in the order they are reached, with distances.
    std::vector<Index> queue{origin};
    queue.reserve(max_jumps < 0 || target ? systems_.size() : 64);
    // -1 marks a system not reached yet, so the distances also keep a system from being queued
    // twice.
    std::vector<int> distance(systems_.size(), -1);
    distance[origin] = 0;
    // An empty target equals no position, so the search then runs until the queue or the limit
    // ends it. A target ends it on coming to the head, when its distance has long been final.
    for (size_t head = 0; head < queue.size() && queue[head] != target; ++head) {
        const Index at = queue[head];
        // Distances in the queue never decrease, so once the head is at the limit everything
        // behind it is too. With max_jumps 0 only the origin is returned.
        if (max_jumps >= 0 && distance[at] >= max_jumps) break;
        for (Index k = first_[at]; k < first_[at + 1]; ++k) {
            const Index next = adjacent_[k];
            if (distance[next] >= 0) continue;
            distance[next] = distance[at] + 1;
            queue.push_back(next);
        }
    }
    std::vector<SystemJumps> reached;
    reached.reserve(queue.size());
    // After an early stop this includes systems queued but not expanded; their distances are
    // already the shortest.
    for (Index i : queue) reached.push_back({systems_[i].id, distance[i]});
    return reached;
}

std::vector<SystemJumps> StarMap::jumps_from(SystemId origin, int max_jumps) const {
    const auto index = index_of(origin);
    if (!index) return {};
    return search(*index, max_jumps, std::nullopt);
}

std::optional<int> StarMap::jumps(SystemId a, SystemId b) const {
    const auto from = index_of(a);
    const auto to = index_of(b);
    if (!from || !to) return std::nullopt;
    // When a equals b the search stops at once and the origin's own entry gives 0.
    for (const SystemJumps& reached : search(*from, -1, to))
        if (reached.system == b) return reached.jumps;
    return std::nullopt;
}

std::vector<SystemId> StarMap::dash_names_starting(std::string_view prefix, bool loose) const {
    std::string key = fold_case(prefix);
    if (loose) key = loose_key(key);
    const auto& keys = loose ? dash_loose_ : dash_exact_;
    std::vector<SystemId> found;
    // An empty key, as from a loose "-", would be a prefix of every name; it finds nothing
    // instead.
    if (key.empty()) return found;
    // Keys sharing a prefix stand together in the sorted table, beginning at the lower bound, so
    // the walk can end at the first key without it.
    for (auto it = lower_bound_key(keys, key); it != keys.end() && it->first.starts_with(key); ++it)
        found.push_back(systems_[it->second].id);
    return found;
}

}  // namespace vigilor
