#include "app.hpp"

#include <cfloat>

#include <imgui.h>

#include "core/board/autosave.hpp"
#include "core/board/frame.hpp"
#include "core/paste/clipboard_text.hpp"
#include "palette.hpp"
#include "table.hpp"

namespace vigilor {
namespace {

// How soon the next frame comes while an alert waits for its pilots.
constexpr std::chrono::milliseconds ALERT_POLL{50};

constexpr ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;

// A panel's frame: the grey fill alone, no padding, border or rounding.
struct PanelFrame {
    explicit PanelFrame(bool transparent) {
        ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::to_imgui(palette::panel_grey(transparent)));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    }
    ~PanelFrame() {
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor();
    }
    PanelFrame(const PanelFrame&) = delete;
    PanelFrame& operator=(const PanelFrame&) = delete;
};

// The toolbar panel fits its height to its content; returns that height.
float toolbar_panel(ThreatBoard& board, const ViewContext& view, ImVec2 display) {
    PanelFrame frame(board.configuration.transparent);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSizeConstraints(ImVec2(display.x, 0), ImVec2(display.x, FLT_MAX));
    float height = 0;
    if (ImGui::Begin("toolbar", nullptr, panel_flags | ImGuiWindowFlags_AlwaysAutoResize)) {
        draw_toolbar(board, view);
        height = ImGui::GetWindowHeight();
    }
    ImGui::End();
    return height;
}

// The strip panel, one line high, while the switch shows it and the table has pilots;
// returns its height (0 when not shown).
float strip_panel(ThreatBoard& board, const ViewContext& view, ImVec2 display, float top) {
    if (!board.configuration.show_local_strip || board.display_list.empty()) return 0.0f;
    PanelFrame frame(board.configuration.transparent);
    const float height = strip_height();
    ImGui::SetNextWindowPos(ImVec2(0, top));
    ImGui::SetNextWindowSize(ImVec2(display.x, height));
    if (ImGui::Begin("strip", nullptr, panel_flags)) draw_strip(board, view);
    ImGui::End();
    return height;
}

// The intel list under the strip, while it is switched on; returns its height (0 when not shown).
float intel_list_panel(ThreatBoard& board, const ViewContext& view, ImVec2 display, float top) {
    const float height = intel_panel_height(board);
    if (height <= 0.0f) return 0.0f;
    PanelFrame frame(board.configuration.transparent);
    ImGui::SetNextWindowPos(ImVec2(0, top));
    ImGui::SetNextWindowSize(ImVec2(display.x, height));
    if (ImGui::Begin("intel", nullptr, panel_flags)) draw_intel(board, view);
    ImGui::End();
    return height;
}

void table_panel(ThreatBoard& board, const ViewContext& view, const TableSurvey& survey, ImVec2 display,
                 float top) {
    PanelFrame frame(board.configuration.transparent);
    ImGui::SetNextWindowPos(ImVec2(0, top));
    ImGui::SetNextWindowSize(ImVec2(display.x, display.y > top ? display.y - top : 0));
    if (ImGui::Begin("table", nullptr, panel_flags)) draw_table(board, view, survey);
    ImGui::End();
}

}  // namespace

std::string unify_line_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::optional<std::string> take_paste() {
    const ImGuiIO& io = ImGui::GetIO();
    if (!(io.KeyCtrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_V), false) && !io.WantTextInput))
        return std::nullopt;
    const char* text = ImGui::GetClipboardText();
    if (!text || !*text) return std::nullopt;
    const std::string_view whole(text);
    if (whole.size() > MAX_PASTE_BYTES) return std::nullopt;
    return unify_line_breaks(whole);
}

void alert_when_due(ThreatBoard& board, const ViewContext& view, const LookupServices& services) {
    // While an alert waits for lookups, frames come often enough to send it as soon as they are in.
    if ((board.pending_alert || !board.intel.alerts.empty()) && view.frame_within) view.frame_within(ALERT_POLL);
    const AffiliationMemory* answers = services.memory ? &services.memory->affiliations : nullptr;
    const auto settled = [answers](const Pilot& pilot) { return affiliation_settled(pilot, answers); };
    const auto now = AlertClock::now();
    const auto message = take_due_alert(board.pending_alert, now, settled, board.standings, board.configuration);
    if (message && view.alert) view.alert(*message, board.configuration.sound_alerts);
    for (const AlertMessage& intel : take_due_intel_alerts(board, now))
        if (view.alert) view.alert(intel, board.configuration.sound_alerts);
}

void board_update(ThreatBoard& board, const ViewContext& view, const LookupServices& services) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    board.content_size = std::pair{display.x / view.scale, display.y / view.scale};  // in points
    ImGui::StyleColorsDark();
    if (board.about_open) draw_about(board, view);
    // The chat logs first: a jump read in this frame makes a paste of this frame a new Local.
    if (view.intel_messages) take_intel(board, view.intel_messages(), services, GameClock::now());
    if (auto text = take_paste()) handle_paste(board, *text, services);
    if (view.clipboard_texts)
        for (const std::string& text : view.clipboard_texts())
            handle_paste(board, unify_line_breaks(text), services, PasteSource::Clipboard);
    alert_when_due(board, view, services);
    prepare_frame(board, services);  // what changed since the last frame is worked out again
    const TableSurvey survey = survey_table(board, view);
    float top = toolbar_panel(board, view, display);
    top += strip_panel(board, view, display, top);
    top += intel_list_panel(board, view, display, top);
    table_panel(board, view, survey, display, top);
    draw_map_window(board, view);
    autosave_tick(board, SaveClock::now(), services.jobs && services.jobs->busy());
}

}  // namespace vigilor
