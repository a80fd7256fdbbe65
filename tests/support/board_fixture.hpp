#pragma once
// Pilots handed to the sort as the board hands them: handles in ascending name order.
#include <algorithm>
#include <vector>

#include "core/records/pilot.hpp"

namespace vigilor::testing {

inline std::vector<PilotHandle> board_of(std::vector<Pilot> pilots) {
    std::sort(pilots.begin(), pilots.end(), [](const Pilot& a, const Pilot& b) { return a.name < b.name; });
    std::vector<PilotHandle> out;
    for (auto& p : pilots) out.push_back(make_handle(std::move(p)));
    return out;
}

}  // namespace vigilor::testing
