#pragma once
// The pilot table, in two halves: the survey of its rows, taken before the toolbar is drawn
// so that the toolbar's ignored count is this frame's, and the drawing of what it found.
#include <cstdint>
#include <vector>

#include "cells.hpp"
#include "view.hpp"

namespace vigilor {

// Who the table draws this frame and how wide each column's content is.
struct TableSurvey {
    Timestamp now;
    std::vector<const PilotHandle*> drawn;  // board.table_rows, which must not change until drawn
    ColumnWidths widest{};
    float widest_collapsed_pilot = 0;  // the Pilot column with every row's label marks as one
};

// The rows prepare_frame chose and the widths of their contents: measured again only when
// the rows or the scale changed, or (the Seen column alone) when a Seen text changed with the
// clock; otherwise as kept in board.column_measures.
TableSurvey survey_table(ThreatBoard& board, const ViewContext& view);
// The pilot table inside the central panel, from this frame's survey.
void draw_table(ThreatBoard& board, const ViewContext& view, const TableSurvey& survey);

}  // namespace vigilor
