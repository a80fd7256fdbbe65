#pragma once
// The pilot table's columns, header texts and header clicks, and its background colours.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/colour.hpp"
#include "core/records/configuration.hpp"
#include "core/records/timestamp.hpp"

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

// The widest content of each column (by Column) over the table's rows as the window measured
// it, kept with what it was measured from, so that it is measured again only when that changed.
using ColumnWidths = std::array<float, 11>;
// The window's units per point and the size its fonts were rasterised at (they are loaded
// again when the window moves to a monitor of another scale).
struct TextScale {
    float units = 0;
    float font_pixels = 0;
    bool operator==(const TextScale&) const = default;
};
struct ColumnMeasures {
    ColumnWidths widest{};
    float widest_collapsed_pilot = 0;   // the Pilot column with every row's label marks as one
    uint64_t generation = 0;            // of the board's values measured (see take_changes)
    TextScale scale;                    // what the texts were measured with; 0: never measured
    Timestamp seen_until;               // when the first row's Seen text changes
};
enum class MeasureDue : uint8_t { Nothing, Seen, All };
// Everything after a change of the board's values or of the text scale; the Seen column alone
// once one of its texts changed with the clock.
MeasureDue measure_due(const ColumnMeasures& measures, uint64_t generation, TextScale scale, Timestamp now);

// Row stripe (50, 50, 70, A) and scroll track (40, 40, 60, A - 50); A is 50 or 255.
Colour stripe_colour(bool transparent);
Colour scroll_track_colour(bool transparent);

}  // namespace vigilor
