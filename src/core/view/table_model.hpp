#pragma once
// The pilot table's columns, header texts and header clicks, and its background colours.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/colour.hpp"
#include "core/records/configuration.hpp"

namespace vigilor {

enum class Column : uint8_t { State, Pilot, Eff, Kills, Losses, Ships, Gang, Seen, Corp, Alliance, Faction };

struct ColumnInfo {
    Column id;
    std::string_view header;
    std::optional<uint8_t> sort_key;  // none: the header is a plain label
    float min_width = 0;
    bool resizable = true;
    bool stretch = false;             // takes the width the other columns leave
    bool operator==(const ColumnInfo&) const = default;
};

// The present columns, left to right; Pilot is always there. The last of Alliance and Faction
// takes the width the others leave, so that the faction mark stands beside the alliance.
std::vector<ColumnInfo> present_columns(const Configuration& config);

// The header text with its marker: "^" ascending, " " descending, nothing when not sorted by it.
std::string header_text(const ColumnInfo& column, uint8_t sort_key, uint8_t sort_direction);

// Row stripe (50, 50, 70, A) and scroll track (40, 40, 60, A - 50); A is 50 or 255.
Colour stripe_colour(bool transparent);
Colour scroll_track_colour(bool transparent);

}  // namespace vigilor
