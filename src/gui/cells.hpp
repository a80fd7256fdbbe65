#pragma once
// The cells of one table row: drawing from the values the core computes, and measuring
// the same content so the table can fit its columns over every row.
#include <array>
#include <optional>
#include <string>

#include "core/view/cells.hpp"
#include "core/view/table_model.hpp"
#include "view.hpp"

namespace vigilor {

// Everything a row's cells need; the pilot is write-locked by the table for the whole row.
struct RowContext {
    const ViewContext& view;
    Pilot& pilot;
    const RowValues& values;
    bool use_ticker_names = true;
    bool column_state = true;
    Timestamp now;
    bool arrived = false;          // came with the latest paste
    bool collapse_labels = false;  // the label marks beside the name show as one
    const FactionNames& factions;  // the factions' names, for the Faction cell's tooltip
    std::optional<StandingChoice> choice;  // what a standings menu asked for, applied after the row
};

// Items inside a cell sit 5 points apart across and 1 point down (points: times view.scale).
inline constexpr float CELL_SPACING_X = 5.0f;
inline constexpr float CELL_SPACING_Y = 1.0f;
inline constexpr float PILOT_GAP = 4.0f;  // before the name when the State column is hidden

void draw_cell(Column column, RowContext& row);

// The standings menu of one kind, opened by a right click on the last item; what was picked.
std::optional<StandingChoice> standings_context_menu(const ViewContext& view, StandingKind kind, const Pilot& pilot,
                                                     const StandingsSummary& summary);

// The width of each cell's content, by column, for the fitting of the columns; and the
// Pilot cell's width with its label marks collapsed into one.
struct RowLayout {
    bool use_ticker_names = true;
    bool column_state = true;
    bool arrived = false;
    Timestamp now;
    const FactionNames& factions;  // for the codes of factions without a militia
};
void measure_row(const Pilot& pilot, const RowValues& values, const RowLayout& layout, const ViewContext& view,
                 ColumnWidths& widest, float& widest_collapsed_pilot);

}  // namespace vigilor
