#pragma once
// The star map: every system of known space and wormhole space (J-space, Thera), its regions and
// the stargates between them, read from the text the map generator writes
// (assets/map/systems.tsv), and jump counts by breadth-first search over the gates. Wormhole
// systems and a few known-space ones (the Jove regions') have no gates: no distance is counted
// from or to them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/result.hpp"

namespace vigilor {

using SystemId = std::int32_t;
using RegionId = std::int32_t;

struct SolarSystem {
    SystemId id = 0;
    std::string name;
    RegionId region = 0;
    double security = 0;  // the export's raw value; the game shows it rounded
    double x = 0;         // the centre's x and z in light-years, as the export places them
    double z = 0;
};

// A system and its distance in jumps from the search's origin.
struct SystemJumps {
    SystemId system = 0;
    int jumps = 0;
    friend bool operator==(const SystemJumps&, const SystemJumps&) = default;
};

class StarMap {
public:
    // Reads the generator's text: '#' comment lines, region lines "id<TAB>name", system lines
    // "id<TAB>name<TAB>region<TAB>security<TAB>x<TAB>z<TAB>neighbour,ids". Any malformed
    // line, repeated id, or neighbour or region that is not in the text is an error.
    static Result<StarMap, std::string> parse(std::string_view data);

    // Every system, in order of id.
    const std::vector<SolarSystem>& systems() const { return systems_; }
    const SolarSystem* find(SystemId id) const;
    // The name in any ASCII case ("jita", "1dq1-a"); nothing else is forgiven.
    const SolarSystem* find(std::string_view name) const;
    // Empty for an unknown region.
    std::string_view region_name(RegionId region) const;
    // The systems one gate away, in order of id; empty for an unknown or gateless system.
    std::span<const SystemId> neighbours(SystemId system) const;
    // Whether a stargate leads out of the system: false for wormhole space, Thera, the Jove
    // regions' systems and an unknown id, from which no distance can be counted.
    bool has_gates(SystemId system) const { return !neighbours(system).empty(); }

    // Every system within max_jumps gates of the origin (no limit when negative), the origin
    // first at 0, in order of distance: the origin alone when it has no gates. Empty for an
    // unknown origin.
    std::vector<SystemJumps> jumps_from(SystemId origin, int max_jumps) const;
    // The fewest gates from a to b (0 from a system to itself, gates or not); nothing when
    // either is unknown or b cannot be reached.
    std::optional<int> jumps(SystemId a, SystemId b) const;

    // Null-sec style names ("1DQ1-A", "MO-FIF": capitals, digits and a dash) that begin with
    // the prefix in any case. Loose matching also ignores dashes and reads 'O' as '0' on both
    // sides, so "JP4AA" and "0-M" find JP4-AA and O-MCZR. In order of name. Only known space's
    // names count: wormhole names ("J123450", "Thera", even "J1226-0") are taken whole by
    // find(name).
    std::vector<SystemId> dash_names_starting(std::string_view prefix, bool loose) const;

private:
    using Index = std::uint32_t;
    std::optional<Index> index_of(SystemId id) const;
    // Breadth-first search from one system; stops early once `target` is reached.
    std::vector<SystemJumps> search(Index origin, int max_jumps, std::optional<Index> target) const;

    std::vector<SolarSystem> systems_;
    std::vector<std::pair<RegionId, std::string>> regions_;  // by id
    // Neighbours as compressed rows: system i's are at [first_[i], first_[i + 1]).
    std::vector<Index> first_;
    std::vector<Index> adjacent_;
    std::vector<SystemId> adjacent_ids_;
    std::vector<std::pair<std::string, Index>> by_name_;     // folded name, sorted
    std::vector<std::pair<std::string, Index>> dash_exact_;  // folded dash names, sorted
    std::vector<std::pair<std::string, Index>> dash_loose_;  // loose keys of dash names, sorted
};

// ASCII lower case; other bytes unchanged.
std::string fold_case(std::string_view text);

}  // namespace vigilor
