// The intel list between the strip and the table: where the player's characters are, then
// the latest reports, newest first: the system, the jumps from the nearest character, the
// report's age (red fading to grey; a clear in green), the pilots it names in their table
// colours (a click opens the pilot's zKillboard page) and the reporter's words. Far reports
// are dimmed.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "core/view/cells.hpp"
#include "core/view/intel_list.hpp"
#include "palette.hpp"
#include "view.hpp"
#include "widgets.hpp"

namespace vigilor {
namespace {

constexpr std::size_t ROWS_SHOWN = 6;
constexpr float DIMMED_ALPHA = 0.45f;

bool shown(const ThreatBoard& board) {
    return board.configuration.watch_intel && board.configuration.show_intel && board.intel.map;
}

std::size_t row_count(const ThreatBoard& board) {
    return std::min(board.intel.watch.entries().size(), ROWS_SHOWN);
}

void pilot_cells(const ViewContext& view, const IntelRow& row) {
    for (const IntelPilotCell& pilot : row.pilots) {
        ImGui::SameLine();
        widgets::label(name_with_ticker(pilot.name, pilot.ticker), pilot.colour);
        widgets::record(view, "intel-pilot:" + pilot.name);
        if (!pilot.link) continue;
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && view.open_link) view.open_link(*pilot.link);
    }
}

}  // namespace

float intel_panel_height(const ThreatBoard& board) {
    if (!shown(board)) return 0.0f;
    const std::size_t lines = 1 + std::max<std::size_t>(row_count(board), 1);
    // A line's spacing below the last row keeps it apart from the table's header.
    return static_cast<float>(lines) * ImGui::GetTextLineHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y * 2;
}

void draw_intel(ThreatBoard& board, const ViewContext& view) {
    if (!shown(board)) return;
    const IntelBoard& intel = board.intel;
    const StarMap& map = *intel.map;
    ImGui::SetCursorPos(ImVec2(4.0f * view.scale, 0.0f));
    const std::string places = places_text(intel.watch, map);
    widgets::label(places.empty() ? std::string(INTEL_NO_PLACE) : "\U0001F4CD " + places, palette::light_blue);
    widgets::record(view, "intel:places");
    if (!places.empty()) widgets::tooltip(view, Tooltip{places, palette::light_blue, palette::white});
    const auto rows = intel_rows(intel.watch, intel.pilots, map, GameClock::now(),
                                 board.configuration.intel_alert_jumps, ROWS_SHOWN);
    if (rows.empty()) {
        ImGui::SetCursorPosX(4.0f * view.scale);
        widgets::label(INTEL_NO_REPORTS, palette::header_grey);
    }
    // Columns: the systems as wide as the widest shown, then the jumps and the age.
    const float left = 4.0f * view.scale;
    const float gap = 2.0f * ImGui::GetStyle().ItemSpacing.x;
    float system_width = 0.0f;
    for (const IntelRow& row : rows)
        system_width = std::max(system_width, widgets::text_width(row.system, widgets::font(view.fonts.strong)));
    const float jumps_at = left + system_width + gap;
    const float age_at = jumps_at + widgets::text_width("99 j") + gap;
    const float rest_at = age_at + widgets::text_width("59 min") + gap;
    for (const IntelRow& row : rows) {
        ImGui::SetCursorPosX(left);
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, row.dimmed ? DIMMED_ALPHA : 1.0f);
        ImGui::BeginGroup();
        widgets::label(row.system, row.colour, view.fonts.strong);
        widgets::record(view, "intel:" + row.system);
        ImGui::SameLine(jumps_at);
        widgets::label(row.jumps, palette::light_yellow);
        ImGui::SameLine(age_at);
        widgets::label(row.age, row.colour);
        ImGui::SameLine(rest_at);
        ImGui::Dummy(ImVec2(0, 0));
        pilot_cells(view, row);
        ImGui::SameLine();
        widgets::label(row.text, palette::header_grey);
        ImGui::EndGroup();
        ImGui::PopStyleVar();
        widgets::tooltip(view, Tooltip{row.tooltip, row.colour, palette::white});
    }
}

}  // namespace vigilor
