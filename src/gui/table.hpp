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
    std::vector<const PilotHandle*> drawn;  // rows of display_list, which must not change until drawn
    ColumnWidths widest{};
    float widest_collapsed_pilot = 0;  // the Pilot column with every row's label marks as one
};

// Settles the strip's filter, surveys display_list and stores the number of rows it hides as
// ignored in board.hidden_count and the number it draws in board.shown_count.
TableSurvey survey_table(ThreatBoard& board, const ViewContext& view);
// The pilot table inside the central panel, from this frame's survey.
void draw_table(ThreatBoard& board, const ViewContext& view, const TableSurvey& survey);

}  // namespace vigilor
