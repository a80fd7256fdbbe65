/*
 * Draws the cells of one table row and measures the same content without drawing it. draw_cell
 * picks a helper by column; the helpers put ImGui items in the cell and then hang tooltips, menus
 * and clicks on the item just drawn, so the order of calls inside them matters. A pick in a
 * standings menu is not applied here but left in row.choice for the caller. measure_row repeats
 * the texts, fonts and gaps of the drawing, so a change to what a cell shows has to be made in
 * both places.
 */
#include "cells.hpp"

#include <imgui.h>

#include <algorithm>

#include "palette.hpp"
#include "widgets.hpp"

namespace vigilor {
namespace {

// Shared by draw_mark and measure_row, so a mark is measured in the font it is drawn with.
ImFont* mark_font(const Fonts& fonts, bool strong) { return strong ? fonts.strong : fonts.regular; }

// Gives for example "name:Bob"; the marks and labels add their index, as in "mark:Bob:0", to tell
// several items of one pilot apart.
std::string widget_id(const char* kind, const Pilot& pilot) { return std::string(kind) + ":" + pilot.name; }

void draw_menu(RowContext& row, StandingKind kind) {
    // Assigned only when something was picked: a State cell draws several marks, and a later mark
    // without a pick must not erase the choice of an earlier one.
    if (auto choice = standings_context_menu(row.view, kind, row.pilot, row.values.summary)) row.choice = choice;
}

void draw_mark(RowContext& row, const Mark& mark) {
    // The label comes first because the tooltip and the menu below belong to the last item drawn.
    widgets::label(mark.text, mark.colour, mark_font(row.view.fonts, mark.strong));
    widgets::tooltip(row.view, mark.tooltip);
    if (mark.menu) draw_menu(row, *mark.menu);
}

void draw_state(RowContext& row) {
    const std::vector<Mark> marks = state_marks(row.pilot, row.values.summary, row.arrived);
    for (size_t i = 0; i < marks.size(); ++i) {
        // The first mark stays where the cell begins; each later one is pulled back onto its line.
        if (i) ImGui::SameLine();
        draw_mark(row, marks[i]);
        // The test comes before the call so that the id strings are not built on frames where
        // nothing records widgets.
        if (row.view.record_widget) widgets::record(row.view, widget_id("mark", row.pilot) + ":" + std::to_string(i));
    }
}

// zKillboard's labels after the name: one mark each, or one mark for all where space is short.
void draw_labels(RowContext& row) {
    const LabelMarks marks = label_marks(row.pilot);
    if (marks.count == 0) return;
    ImFont* font = row.view.fonts.strong;
    // A single label is drawn in full even when collapsing is asked for, since there is nothing to
    // merge.
    if (row.collapse_labels && marks.count > 1) {
        ImGui::SameLine();
        widgets::label(collapsed_label_text(row.pilot, marks), label_colour(marks.items[0]), font);
        if (row.view.record_widget) widgets::record(row.view, widget_id("labels", row.pilot));
        // The merged mark takes the colour of the first label. A false result means no tooltip was
        // begun, so end_tooltip must not be reached.
        if (!widgets::begin_tooltip(row.view, label_colour(marks.items[0]))) return;
        for (size_t i = 0; i < marks.count; ++i)
            widgets::label(label_tooltip(row.pilot, marks.items[i]), label_colour(marks.items[i]));
        widgets::end_tooltip();
        return;
    }
    for (size_t i = 0; i < marks.count; ++i) {
        const LabelKind kind = marks.items[i];
        const Colour colour = label_colour(kind);
        ImGui::SameLine();
        widgets::label(label_text(row.pilot, kind), colour, font);
        if (row.view.record_widget) widgets::record(row.view, widget_id("label", row.pilot) + ":" + std::to_string(i));
        // The hover test here keeps the tooltip's text from being built for labels the mouse is
        // not on.
        if (ImGui::IsItemHovered()) widgets::tooltip(row.view, Tooltip{label_tooltip(row.pilot, kind), colour, colour});
    }
}

void draw_pilot(RowContext& row) {
    // measure_row adds the same gap under the same condition; at a scale of 1.5 it is 6 pixels.
    if (!row.column_state) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + PILOT_GAP * row.view.scale);
    if (row.pilot.is_cyno) {
        const Mark cyno = cyno_mark();
        widgets::label(cyno.text, cyno.colour, row.view.fonts.strong);
        widgets::tooltip(row.view, cyno.tooltip);
        ImGui::SameLine();
    }
    widgets::label(row.pilot.name, row.values.colour);
    if (row.view.record_widget) widgets::record(row.view, widget_id("name", row.pilot));
    // Hover is asked about the name, the last item so far. The labels are drawn after this block,
    // because any item placed before it would take over the hover and the click.
    if (ImGui::IsItemHovered()) {
        if (const auto tip = pilot_tooltip(row.pilot)) {
            // row.view is const, so the one changed field needs a copy of the context.
            ViewContext keep_hand = row.view;  // the name keeps its pointing hand
            keep_hand.request_help_cursor = nullptr;
            widgets::tooltip(keep_hand, *tip);
        }
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
            // Both the link and the handler may be absent; the click then does nothing.
            if (auto address = pilot_link(row.pilot); address && row.view.open_link) row.view.open_link(*address);
        }
    }
    draw_labels(row);
}

void draw_ships(RowContext& row) {
    const auto cell = ships_cell(row.pilot);
    if (!cell) return;
    widgets::label(cell->label, palette::yellow);
    if (!widgets::begin_tooltip(row.view, palette::orange)) return;
    widgets::label(SHIPS_HEADING, palette::light_green, row.view.fonts.strong);
    ImGui::Separator();
    for (const std::string& line : cell->lines) ImGui::TextUnformatted(line.c_str());
    // The second heading and its separator appear only when there are lines to put under them.
    if (!cell->lines_90_days.empty()) {
        ImGui::Separator();
        widgets::label(SHIPS_90_DAYS_HEADING, palette::light_green, row.view.fonts.strong);
        for (const std::string& line : cell->lines_90_days) ImGui::TextUnformatted(line.c_str());
    }
    widgets::end_tooltip();
}

// Serves both the Corp and the Alliance column; kind only goes into the recorded widget id.
void draw_name(RowContext& row, const NameCell& cell, const char* kind) {
    widgets::label(cell.label, cell.colour);
    if (row.view.record_widget) widgets::record(row.view, widget_id(kind, row.pilot));
    if (widgets::begin_tooltip(row.view, cell.colour)) {
        widgets::label(cell.tooltip, cell.colour, row.view.fonts.strong);
        ImGui::Separator();
        widgets::end_tooltip();
    }
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && row.view.open_link)
        row.view.open_link(cell.link);
}

void draw_faction(RowContext& row) {
    const auto mark = faction_mark(row.pilot, row.factions);
    if (!mark) return;
    draw_mark(row, *mark);
    if (row.view.record_widget) widgets::record(row.view, widget_id("faction", row.pilot));
}

void number(uint64_t value, Colour colour) { widgets::label(std::to_string(value), colour); }

}  // namespace

// Draws the menu while its popup is open and returns the pick on the frame of the click, otherwise
// nothing. The pilot and summary are only read; applying the choice is the caller's job.
std::optional<StandingChoice> standings_context_menu(const ViewContext& view, StandingKind kind, const Pilot& pilot,
                                                     const StandingsSummary& summary) {
    // The strip asks context_menu_wanted with the same "corp" and "alliance" ids before it calls
    // this function, so they must change together.
    const char* id = kind == StandingKind::Personal ? "personal" : kind == StandingKind::Corporation ? "corp" : "alliance";
    if (!widgets::begin_navy_context_menu(view, id)) return std::nullopt;
    std::optional<StandingChoice> choice;
    const MenuModel menu = standings_menu(kind, pilot, summary);
    // An empty model skips the entries but still has to reach EndPopup below, since the popup has
    // begun.
    if (!menu.empty) {
        widgets::menu_title(view, menu.title);
        ImGui::Separator();
        for (StandingLevel level : ALL_LEVELS) {
            const LevelInfo& info = level_info(level);
            ImGui::PushStyleColor(ImGuiCol_Text, palette::to_imgui(info.colour));
            const std::string text(info.menu_label);
            // The current level is highlighted but can be picked again, which also returns a
            // choice. A level pick leaves the ignored field as {}, and the checkbox below leaves
            // the level as {}.
            if (ImGui::Selectable(text.c_str(), level == menu.current)) choice = StandingChoice{kind, level, {}};
            ImGui::PopStyleColor();
            widgets::record(view, "menu:" + text);
        }
        ImGui::Separator();
        bool ignored = menu.ignored;
        const std::string box(menu.checkbox);
        // Checkbox flips the local copy, so the choice carries the new state: clicking an unticked
        // box yields true.
        if (ImGui::Checkbox(box.c_str(), &ignored)) choice = StandingChoice{kind, {}, ignored};
        widgets::record(view, "menu:" + box);
    }
    ImGui::EndPopup();
    return choice;
}

// A column without a case here draws nothing. A new one needs a case and a matching grow call in
// measure_row.
void draw_cell(Column column, RowContext& row) {
    const Pilot& p = row.pilot;
    switch (column) {
        case Column::State: return draw_state(row);
        case Column::Pilot: return draw_pilot(row);
        case Column::Eff: return widgets::label(efficiency_text(row.values.danger), row.values.colour);
        case Column::Kills: return number(row.values.kills, palette::green);
        case Column::Losses: return number(row.values.losses, palette::red);
        case Column::Ships: return draw_ships(row);
        case Column::Gang: return widgets::label(gang_text(p.gang_size, p.gang_ratio), palette::header_grey);
        case Column::Seen: return ImGui::TextUnformatted(seen_text(p, row.now).c_str());
        case Column::Corp: return draw_name(row, corp_cell(p, row.use_ticker_names), "corp");
        case Column::Alliance: return draw_name(row, alliance_cell(p, row.use_ticker_names), "alliance");
        case Column::Faction: return draw_faction(row);
    }
}

// Widens the running maxima by one row. They never shrink here, so the caller has to reset them
// before a new pass over the rows.
void measure_row(const Pilot& p, const RowValues& v, const RowLayout& layout, const ViewContext& view,
                 ColumnWidths& widest, float& widest_collapsed_pilot) {
    const bool use_ticker_names = layout.use_ticker_names;
    const Timestamp now = layout.now;
    const Fonts& fonts = view.fonts;
    const float spacing = CELL_SPACING_X * view.scale;
    // With 40 stored, a width of 52 raises the slot to 52, and a later 30 leaves it there.
    auto grow = [&widest](Column c, float w) {
        float& slot = widest[static_cast<size_t>(c)];
        slot = std::max(slot, w);
    };
    float state = 0;
    const MarkFaces marks = state_mark_faces(p, v.summary, layout.arrived);
    for (size_t i = 0; i < marks.count; ++i)
        state += widgets::text_width(marks.items[i].text, mark_font(fonts, marks.items[i].strong));
    // Gaps lie between marks, not after the last: three marks at scale 1 add two gaps, 10 pixels.
    grow(Column::State, state + spacing * static_cast<float>(marks.count - 1));
    float pilot = widgets::text_width(p.name);
    if (!layout.column_state) pilot += PILOT_GAP * view.scale;
    if (p.is_cyno) pilot += widgets::text_width(cyno_mark().text, fonts.strong) + spacing;
    // Both widths share the name, the gap and the cyno mark and part ways here. With a 80 pixel
    // base, spacing 5 and labels of 20 and 30, the full width is 80 + 25 + 35 = 140; a merged text
    // of 25 gives 80 + 30 = 110.
    float collapsed = pilot;
    if (const LabelMarks labels = label_marks(p); labels.count > 0) {
        for (size_t i = 0; i < labels.count; ++i)
            pilot += spacing + widgets::text_width(label_text(p, labels.items[i]), fonts.strong);
        collapsed += spacing + widgets::text_width(collapsed_label_text(p, labels), fonts.strong);
    }
    grow(Column::Pilot, pilot);
    widest_collapsed_pilot = std::max(widest_collapsed_pilot, collapsed);
    grow(Column::Eff, widgets::text_width(efficiency_text(v.danger)));
    grow(Column::Kills, widgets::text_width(std::to_string(v.kills)));
    grow(Column::Losses, widgets::text_width(std::to_string(v.losses)));
    // The first recent ship's name sets the width; a pilot without recent ships adds nothing.
    if (!p.recent_ships.empty()) grow(Column::Ships, widgets::text_width(p.recent_ships.front().name));
    grow(Column::Gang, widgets::text_width(gang_text(p.gang_size, p.gang_ratio)));
    grow(Column::Seen, widgets::text_width(seen_text(p, now)));
    grow(Column::Corp, widgets::text_width(corp_label(p, use_ticker_names)));
    grow(Column::Alliance, widgets::text_width(alliance_label(p, use_ticker_names)));
    // A missing faction id and an id of 0 both count as no faction, and passing the test also
    // makes the dereference below valid.
    if (p.faction_id.value_or(0) != 0)
        grow(Column::Faction, widgets::text_width(faction_code(*p.faction_id, layout.factions), fonts.strong));
}

}  // namespace vigilor
