#pragma once
// The star map the program carries, read once, and the system whose neighbourhood within ten
// jumps is the largest: the biggest map the window draws.
#include "core/intel/star_map.hpp"
#include "platform/map_data/embedded_map.hpp"

namespace vigilor {

inline const StarMap& star_map() {
    static const StarMap map = StarMap::parse(embedded_star_map()).value();
    return map;
}

inline SystemId most_crowded_system() {
    static const SystemId found = [] {
        SystemId best = 0;
        std::size_t most = 0;
        for (const SolarSystem& s : star_map().systems()) {
            const std::size_t reached = star_map().jumps_from(s.id, 10).size();
            if (reached > most) {
                most = reached;
                best = s.id;
            }
        }
        return best;
    }();
    return found;
}

}  // namespace vigilor
