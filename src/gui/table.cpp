// The pilot table: header row, one row per drawn pilot of display_list, fitted columns.
#include "table.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/view/table_model.hpp"
#include "core/view/toolbar_model.hpp"
#include "palette.hpp"
#include "widgets.hpp"

namespace vigilor {
namespace {

// Both heights are in points and are multiplied by view.scale. TableNextRow takes them as
// minimums, so taller content still makes a row grow.
constexpr float HEADER_HEIGHT = 10.0f;
constexpr float ROW_HEIGHT = 20.0f;

// Width each column needs: its widest content, its header, its minimum.
std::vector<float> needed_widths(const std::vector<ColumnInfo>& columns, const std::vector<std::string>& headers,
                                 const ColumnWidths& widest, float scale) {
    // The result is ordered like columns, while widest is indexed by column id. Text widths are
    // already in pixels, but min_width is in points and must be scaled: content 42, minimum 30 and
    // scale 2 give max(42, 60) = 60.
    std::vector<float> out;
    for (size_t i = 0; i < columns.size(); ++i) {
        const float content = std::max(widest[static_cast<size_t>(columns[i].id)], widgets::text_width(headers[i]));
        out.push_back(std::max(content, columns[i].min_width * scale));
    }
    return out;
}

// Needs a current table and must run before its first row, because TableSetupColumn is not allowed
// once the layout is locked. needed runs parallel to columns.
void setup_columns(const std::vector<ColumnInfo>& columns, const std::vector<float>& needed) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        const std::string id(c.header);
        if (c.stretch) {
            ImGui::TableSetupColumn(id.c_str(), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        } else {
            const ImGuiTableColumnFlags flags = ImGuiTableColumnFlags_WidthFixed | (c.resizable ? 0 : ImGuiTableColumnFlags_NoResize);
            ImGui::TableSetupColumn(id.c_str(), flags, needed[i]);  // a fixed, non-resizable column keeps this width
        }
    }
    // Fit the resizable columns when the set of columns changed; grow any that is narrower
    // than its content (also after the user dragged it narrower).
    ImGuiTable* table = ImGui::GetCurrentTable();
    // In the frame that creates the table or changes its number of columns the toolkit has not
    // laid it out yet (no minimum width, stale column indices): fit from the next frame on.
    if (table->IsInitializing || table->MinColumnWidth <= 0.0f) return;
    // The column count of the last fit is kept in ImGui's own storage between frames. No list has
    // size -1, so a table without a stored count is fitted.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("fitted-column-count");
    const bool refit = storage->GetInt(key, -1) != static_cast<int>(columns.size());
    // Stored only past the early return above: a frame without a layout leaves the old count in
    // place, and the refit still happens in a later frame.
    storage->SetInt(key, static_cast<int>(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].resizable || columns[i].stretch) continue;
        const ImGuiTableColumn& col = table->Columns[static_cast<int>(i)];
        // With 80 needed, a column dragged to 60 goes back to 80 and one dragged to 120 stays, but
        // a refit sets both to 80.
        if (refit || col.WidthRequest < needed[i]) ImGui::TableSetColumnWidth(static_cast<int>(i), needed[i]);
    }
}

void draw_header(ThreatBoard& board, const ViewContext& view, const std::vector<ColumnInfo>& columns,
                 const std::vector<std::string>& headers) {
    ImGui::TableNextRow(ImGuiTableRowFlags_None, HEADER_HEIGHT * view.scale);
    // The click is kept until the loop is over, so the sort state does not change halfway through
    // the header cells.
    std::optional<uint8_t> clicked;
    for (size_t i = 0; i < columns.size(); ++i) {
        ImGui::TableSetColumnIndex(static_cast<int>(i));
        if (!columns[i].sort_key) {
            ImGui::TextUnformatted(headers[i].c_str());
            continue;
        }
        // ImGui hides what follows "##" but includes it in the widget's id, so two headers with
        // the same text stay apart by their sort key.
        const std::string id = headers[i] + "##header" + std::to_string(*columns[i].sort_key);
        if (widgets::text_button(id.c_str(), palette::header_grey)) clicked = columns[i].sort_key;
        // Recorded under the plain column header, not the text from header_text, so the id does
        // not vary with the sort state.
        widgets::record(view, "header:" + std::string(columns[i].header));
    }
    if (clicked) click_header(board, *clicked);
}

// Under the header of an empty table: how to fill it.
void empty_table_help_lines(const ViewContext& view) {
    ImGui::Dummy(ImVec2(0.0f, 6.0f * view.scale));
    for (std::string_view line : empty_table_help(view.watching_clipboard)) {
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 30.0f * view.scale);
        widgets::label(line, palette::light_grey);
    }
}

}  // namespace

// The time is taken once and handed on in the survey, so measuring and drawing judge every row by
// the same clock. The pointers stored in drawn point into board.table_rows itself and would dangle
// if that vector reallocated.
TableSurvey survey_table(ThreatBoard& board, const ViewContext& view) {
    const Configuration& cfg = board.configuration;
    TableSurvey survey{Timestamp::now(), {}, {}, 0};
    survey.drawn.reserve(board.table_rows.size());
    for (const PilotHandle& handle : board.table_rows) survey.drawn.push_back(&handle);
    ColumnMeasures& kept = board.column_measures;
    const TextScale scale{view.scale, view.fonts.regular ? view.fonts.regular->FontSize : 0.0f};
    const MeasureDue due = measure_due(kept, board.generation, scale, survey.now);
    if (due == MeasureDue::All) {
        // Measuring only raises the widths, so they start again from zero to let a column shrink.
        // seen_until starts far in the future so that the first row's time replaces it.
        kept = ColumnMeasures{{}, 0, board.generation, scale, Timestamp{UINT64_MAX, 0}};
        for (const PilotHandle& handle : board.table_rows) {
            auto pilot = handle->read();
            const RowLayout layout{cfg.use_ticker_names, cfg.column_state, has_arrived(board.arrivals, handle),
                                   survey.now, board.faction_names};
            measure_row(*pilot, row_values(*pilot), layout, view, kept.widest, kept.widest_collapsed_pilot);
            // Keeps the earliest moment at which a row's Seen text changes: rows lasting until
            // 130, 105 and 190 give 105.
            kept.seen_until = std::min(kept.seen_until, seen_text_until(*pilot, survey.now));
        }
    } else if (due == MeasureDue::Seen) {
        // A reference into the kept widths: only this column is reset and measured again, the
        // others keep their values.
        float& seen = kept.widest[static_cast<size_t>(Column::Seen)];
        seen = 0;
        kept.seen_until = Timestamp{UINT64_MAX, 0};
        std::string previous;
        for (const PilotHandle& handle : board.table_rows) {
            auto pilot = handle->read();
            std::string text = seen_text(*pilot, survey.now);
            if (text != previous) seen = std::max(seen, widgets::text_width(text));  // neighbours often read alike
            previous = std::move(text);
            kept.seen_until = std::min(kept.seen_until, seen_text_until(*pilot, survey.now));
        }
    }
    // When nothing was due, both branches are skipped and the widths kept from an earlier frame
    // are handed out.
    survey.widest = kept.widest;
    survey.widest_collapsed_pilot = kept.widest_collapsed_pilot;
    return survey;
}

void draw_table(ThreatBoard& board, const ViewContext& view, const TableSurvey& survey) {
    const Configuration& cfg = board.configuration;
    const Timestamp now = survey.now;

    const std::vector<ColumnInfo> columns = present_columns(cfg);
    std::vector<std::string> headers;
    // Built before measuring, so the columns are fitted to the same header strings that
    // draw_header shows.
    for (const ColumnInfo& c : columns) headers.push_back(header_text(c, board.sort_key, board.sort_direction));
    ColumnWidths widest = survey.widest;
    std::vector<float> needed = needed_widths(columns, headers, widest, view.scale);

    // BeginChild draws the scrollbar, so its background colour has to be pushed first.
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, palette::to_imgui(scroll_track_colour(cfg.transparent)));
    ImGui::BeginChild("pilot-table", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(CELL_SPACING_X * view.scale, CELL_SPACING_Y * view.scale));

    const ImGuiStyle& style = ImGui::GetStyle();
    // Each column adds three cell paddings and one pixel to its content. With a padding of 4,
    // widths 50, 80 and 30 give 160 + 3 * 13 = 199.
    auto total_of = [&style](const std::vector<float>& widths) {
        float total = 0;
        for (float w : widths) total += w + style.CellPadding.x * 3.0f + 1.0f;
        return total;
    };
    float total = total_of(needed);
    // Where the label marks beside the names would make the table wider than the panel,
    // each row shows them as one mark.
    const float available = ImGui::GetContentRegionAvail().x;
    bool collapse_labels = false;
    // Collapses only when the table is too wide and it gains something. With 600 available and a
    // total of 640, a Pilot column going from 200 to 150 brings the total to 590.
    if (total > available && survey.widest_collapsed_pilot < widest[static_cast<size_t>(Column::Pilot)]) {
        collapse_labels = true;
        widest[static_cast<size_t>(Column::Pilot)] = survey.widest_collapsed_pilot;
        // Goes through needed_widths again so that the Pilot column still respects its header and
        // minimum. The total may remain above the available width, and the child then scrolls
        // sideways.
        needed = needed_widths(columns, headers, widest, view.scale);
        total = total_of(needed);
    }
    const float width = std::max(available, total);
    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_NoClip;
    if (ImGui::BeginTable("pilots", static_cast<int>(columns.size()), flags, ImVec2(width, 0.0f))) {
        // Must precede draw_header, whose TableNextRow locks the table's layout.
        setup_columns(columns, needed);
        draw_header(board, view, columns, headers);

        const ImU32 stripe = palette::to_u32(stripe_colour(cfg.transparent));
        std::vector<float> row_tops;
        // Only rows in view are drawn, so column widths cannot come from here and are taken from
        // the survey of all rows. The clipper assumes equal row heights; content that makes single
        // rows taller would upset scrolling.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(survey.drawn.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const PilotHandle& handle = *survey.drawn[static_cast<size_t>(i)];
                auto pilot = handle->write();
                const RowValues values = row_values(*pilot);
                ImGui::TableNextRow(ImGuiTableRowFlags_None, ROW_HEIGHT * view.scale);
                // i is the position in the whole list, not on the screen, so a row keeps its
                // stripe while scrolling.
                if (i % 2 == 0) ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, stripe);
                row_tops.push_back(ImGui::GetCurrentTable()->RowPosY1);
                // The pilot's address serves as the id, so a row's widgets keep their identity
                // when sorting moves the row.
                ImGui::PushID(handle.get());
                RowContext row{view, *pilot, values, cfg.use_ticker_names, cfg.column_state, now,
                               has_arrived(board.arrivals, handle), collapse_labels, board.faction_names, std::nullopt};
                for (size_t c = 0; c < columns.size(); ++c) {
                    ImGui::TableSetColumnIndex(static_cast<int>(c));
                    draw_cell(columns[c].id, row);
                }
                ImGui::PopID();
                // A choice made in a cell is applied only after the whole row is drawn, so all its
                // cells show the same state.
                if (row.choice) choose_standing(board, *pilot, *row.choice);
            }
        }
        // Read before EndTable, after which this table is no longer the current one.
        const ImRect outer = ImGui::GetCurrentTable()->OuterRect;
        ImGui::EndTable();
        // A line along the top edge of every body row, across all its cells.
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImU32 line = ImGui::GetColorU32(ImGuiCol_FrameBg);
        for (float y : row_tops) draw->AddLine(ImVec2(outer.Min.x, y), ImVec2(outer.Max.x, y), line);
    }
    ImGui::PopStyleVar();
    // Asks the board itself, not the drawn rows: a board whose pilots are all left out of the
    // table gets no help lines.
    if (board.board.empty()) empty_table_help_lines(view);
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

}  // namespace vigilor
