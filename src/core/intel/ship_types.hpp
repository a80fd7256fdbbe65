#pragma once
// The names of the game's published ship types ("Sabre", "Vexor Navy Issue"), read from the text
// the map generator writes (assets/map/ship_types.tsv): an intel report's word group that is a
// ship's name is a ship, never a pilot to ask ESI about.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/result.hpp"

namespace vigilor {

using TypeId = std::int32_t;

class ShipTypeNames {
public:
    // '#' comment lines, then one ship a line: "type id<TAB>name". A malformed line or a
    // repeated id is an error.
    static Result<ShipTypeNames, std::string> parse(std::string_view data);
    // For tests: these names, in any order.
    static ShipTypeNames from_names(const std::vector<std::string>& names);

    // The whole name in any ASCII case, as written in chat ("sabre", "Vexor Navy Issue").
    bool contains(std::string_view name) const;
    std::size_t size() const { return folded_.size(); }

private:
    std::vector<std::string> folded_;  // sorted, each once
};

}  // namespace vigilor
