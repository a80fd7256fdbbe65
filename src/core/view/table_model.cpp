/*
 * Turns the settings into the pilot table's columns, builds their header texts and decides how
 * much of the column widths must be measured again. The functions keep no state: settings, sort
 * order and the last measurements come from the caller. The order of one fixed list sets the order
 * on screen, and Pilot alone has no switch.
 */
#include "core/view/table_model.hpp"

#include <array>

namespace vigilor {

std::vector<ColumnInfo> present_columns(const Configuration& c) {
    struct Entry {
        bool shown;
        ColumnInfo info;
    };
    const std::array<Entry, 11> all = {{
        {c.column_state, {Column::State, "State", std::nullopt, 0, false, false}},
        {true, {Column::Pilot, "Pilot", 0, 0, true, false}},
        {c.column_efficiency, {Column::Eff, "Eff", 1, 50, true, false}},
        {c.column_kills, {Column::Kills, "Kills", 2, 50, true, false}},
        {c.column_losses, {Column::Losses, "Losses", 3, 0, true, false}},
        {c.column_ships, {Column::Ships, "Last Ships", std::nullopt, 100, true, false}},
        {c.column_gang, {Column::Gang, "Gang", std::nullopt, 0, true, false}},
        {c.column_seen, {Column::Seen, "Seen", 4, 0, true, false}},
        {c.column_corp, {Column::Corp, "Corp", 5, 0, true, false}},
        {c.column_alliance, {Column::Alliance, "Alliance", 6, 0, true, true}},
        {c.column_faction, {Column::Faction, "Faction", 7, 0, true, true}},
    }};
    std::vector<ColumnInfo> out;
    for (const Entry& e : all)
        if (e.shown) out.push_back(e.info);
    // With both on, they are the last two entries, so size() - 2 is Alliance and only Faction
    // stretches. Pilot, Alliance and Faction alone make three columns, and index 1 is cleared.
    if (c.column_alliance && c.column_faction) out[out.size() - 2].stretch = false;
    return out;
}

std::string header_text(const ColumnInfo& column, uint8_t sort_key, uint8_t sort_direction) {
    std::string text(column.header);
    if (column.sort_key && *column.sort_key == sort_key) text += sort_direction == 0 ? "^" : " ";
    return text;
}

MeasureDue measure_due(const ColumnMeasures& measures, uint64_t generation, TextScale scale, Timestamp now) {
    // units stays 0 until something was measured, which forces a full measurement even while both
    // generations are still 0.
    if (measures.scale.units == 0 || measures.scale != scale || measures.generation != generation) return MeasureDue::All;
    return now >= measures.seen_until ? MeasureDue::Seen : MeasureDue::Nothing;
}

Colour stripe_colour(bool transparent) {
    return {50, 50, 70, static_cast<uint8_t>(transparent ? 50 : 255)};
}

Colour scroll_track_colour(bool transparent) {
    return {40, 40, 60, static_cast<uint8_t>(transparent ? 0 : 205)};
}

}  // namespace vigilor
