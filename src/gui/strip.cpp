// The strip between the toolbar and the table: the Local's groups with their head counts,
// as many as fit on one line, then "+N more", then the militias present; how many pilots
// still wait for statistics.
#include <imgui.h>

#include <string>

#include "cells.hpp"
#include "core/view/local_strip.hpp"
#include "palette.hpp"
#include "view.hpp"
#include "widgets.hpp"

namespace vigilor {
namespace {

void corporations_tooltip(const ViewContext& view, const StripGroup& group) {
    if (!widgets::begin_tooltip(view, group.colour)) return;
    for (const StripCount& corp : group.corporations)
        widgets::label("\t" + corp.label + "  " + std::to_string(corp.count) + "\t", palette::light_blue);
    if (group.ignored > 0) widgets::label("\t+" + std::to_string(group.ignored) + " ignored\t", palette::header_grey);
    widgets::end_tooltip();
}

// A militia's tooltip: the faction's name, then its pilots by alliance (or corporation).
void militia_tooltip(const ViewContext& view, const StripGroup& militia) {
    if (!widgets::begin_tooltip(view, militia.colour)) return;
    widgets::label("\t" + militia.name + "\t", militia.colour, view.fonts.strong);
    ImGui::Separator();
    for (const StripCount& group : militia.corporations)
        widgets::label("\t" + group.label + "  " + std::to_string(group.count) + "\t", palette::light_blue);
    if (militia.ignored > 0) widgets::label("\t+" + std::to_string(militia.ignored) + " ignored\t", palette::header_grey);
    widgets::end_tooltip();
}

// The group's standings menu acts through one of its pilots, like the table's marks. The
// pilot is read only while the menu may show, and written only when a choice was made.
void group_menu(ThreatBoard& board, const ViewContext& view, const StripGroup& group) {
    if (!group.member) return;
    const bool alliance = group.key.kind == StripKind::Alliance;
    if (!widgets::context_menu_wanted(alliance ? "alliance" : "corp")) return;
    const StandingKind kind = alliance ? StandingKind::Alliance : StandingKind::Corporation;
    const Pilot pilot = group.member->snapshot();
    if (auto choice = standings_context_menu(view, kind, pilot, read_standings(pilot)))
        choose_standing(board, *group.member->write(), *choice);
}

// One clickable entry of the strip: a click shows only its pilots, a second click everyone.
void strip_entry(ThreatBoard& board, const ViewContext& view, const StripGroup& group, const std::string& text) {
    const bool selected = board.strip_filter == group.key;
    ImGui::PushStyleColor(ImGuiCol_Text, palette::to_imgui(group.colour));
    const bool clicked = ImGui::Selectable(text.c_str(), selected, 0, ImVec2(widgets::text_width(text), 0.0f));
    ImGui::PopStyleColor();
    widgets::record(view, (group.key.kind == StripKind::Militia ? "militia:" : "strip:") + group.label);
    if (clicked) click_strip_group(board, group.key);
}

}  // namespace

float strip_height() { return ImGui::GetFrameHeight(); }

void draw_strip(ThreatBoard& board, const ViewContext& view) {
    const LocalStrip& strip = board.strip;  // worked out by prepare_frame

    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetCursorPos(ImVec2(style.ItemSpacing.x, (strip_height() - ImGui::GetTextLineHeight()) / 2.0f));
    const std::string waiting = board.statistics_waiting > 0 ? waiting_text(board.statistics_waiting) : "";
    const float right = ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX() -
                        (waiting.empty() ? 0.0f : widgets::text_width(waiting) + style.ItemSpacing.x * 2.0f);
    // The militias keep their room at the end of the line; the groups take what is left.
    float militias_width = 0.0f;
    for (const StripGroup& militia : strip.militias)
        militias_width += widgets::text_width(group_text(militia)) + style.ItemSpacing.x;
    const float groups_right = right - militias_width;
    const float more_width = widgets::text_width(more_text(strip.groups.size())) + style.ItemSpacing.x;

    std::size_t shown = 0;
    for (const StripGroup& group : strip.groups) {
        const std::string text = group_text(group);
        const float width = widgets::text_width(text) + style.ItemSpacing.x;
        const bool last = shown + 1 == strip.groups.size();
        if (ImGui::GetCursorPosX() + width + (last ? 0.0f : more_width) > groups_right && shown > 0) break;
        ImGui::PushID(static_cast<int>(shown));
        strip_entry(board, view, group, text);
        corporations_tooltip(view, group);
        group_menu(board, view, group);
        ImGui::PopID();
        ImGui::SameLine();
        ++shown;
    }
    if (shown < strip.groups.size()) {
        widgets::label(more_text(strip.groups.size() - shown), palette::header_grey);
        widgets::record(view, "strip:more");
        if (widgets::begin_tooltip(view, palette::header_grey)) {
            for (std::size_t i = shown; i < strip.groups.size(); ++i)
            {
                std::string line = "\t";
                line += group_text(strip.groups[i]);
                line += '\t';
                widgets::label(line, strip.groups[i].colour);
            }
            widgets::end_tooltip();
        }
        ImGui::SameLine();
    }
    for (const StripGroup& militia : strip.militias) {
        ImGui::PushID(static_cast<int>(militia.key.id));
        strip_entry(board, view, militia, group_text(militia));
        militia_tooltip(view, militia);
        ImGui::PopID();
        ImGui::SameLine();
    }
    if (!waiting.empty()) {
        ImGui::SetCursorPosX(right + style.ItemSpacing.x);
        widgets::label(waiting, palette::orange);
        widgets::record(view, "strip:waiting");
    }
}

}  // namespace vigilor
