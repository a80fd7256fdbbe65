#pragma once
// Runs the real panels in a headless Dear ImGui context (no window, no GL) and clicks on
// widgets by the rectangles the panels hand to ViewContext::record_widget.
#include <imgui.h>

#include <map>
#include <string>
#include <vector>

#include "core/board/board.hpp"
#include "core/board/frame.hpp"
#include "gui/table.hpp"
#include "gui/view.hpp"

namespace vigilor::testing {

// A context with no window: display size, frame time, nothing saved, the default font built.
inline ImGuiIO& start_headless_context(ImVec2 display) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    return io;
}

class Headless {
public:
    Headless() {
        ImGuiIO& io = start_headless_context(ImVec2(1400.0f, 900.0f));
        for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
        view.open_link = [this](const std::string& address) { opened.push_back(address); };
        view.set_on_top = [this](bool above) { levels.push_back(above); };
        view.request_help_cursor = [this] { ++help_requests; };
        view.record_widget = [this](const std::string& id, ImVec2 min, ImVec2 max) { rects[id] = {min, max}; };
    }
    ~Headless() { ImGui::DestroyContext(); }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    // One frame as the window draws it: the frame's values, the table's survey, toolbar on
    // top, the strip below it when `with_strip` (and the board shows it), the table below,
    // About and the map window when open.
    void frame(ThreatBoard& board) {
        rects.clear();
        ImGui::NewFrame();
        prepare_frame(board, services);
        const TableSurvey survey = survey_table(board, view);
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1400.0f, 40.0f));
        ImGui::Begin("toolbar", nullptr, flags);
        draw_toolbar(board, view);
        ImGui::End();
        float top = 40.0f;
        if (with_strip && board.configuration.show_local_strip && !board.display_list.empty()) {
            ImGui::SetNextWindowPos(ImVec2(0, top));
            ImGui::SetNextWindowSize(ImVec2(1400.0f, strip_height()));
            ImGui::Begin("strip", nullptr, flags);
            draw_strip(board, view);
            ImGui::End();
            top += strip_height();
        }
        ImGui::SetNextWindowPos(ImVec2(0, top));
        ImGui::SetNextWindowSize(ImVec2(1400.0f, 900.0f - top));
        ImGui::Begin("central", nullptr, flags);
        draw_table(board, view, survey);
        ImGui::End();
        if (board.about_open) draw_about(board, view);
        draw_map_window(board, view);
        ImGui::Render();
    }

    // Hover, press and release `button` on the widget recorded as `id` (three frames).
    bool click(ThreatBoard& board, const std::string& id, int button = 0) {
        auto it = rects.find(id);
        if (it == rects.end()) return false;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2((it->second.first.x + it->second.second.x) / 2, (it->second.first.y + it->second.second.y) / 2);
        frame(board);
        io.MouseDown[button] = true;
        frame(board);
        io.MouseDown[button] = false;
        frame(board);
        return true;
    }

    // Moves the pointer away from everything and runs a frame.
    void idle(ThreatBoard& board) {
        ImGui::GetIO().MousePos = ImVec2(1390.0f, 890.0f);
        frame(board);
    }

    ViewContext view;
    LookupServices services;  // no jobs; its memory holds the refreshes under way
    std::map<std::string, std::pair<ImVec2, ImVec2>> rects;
    std::vector<std::string> opened;
    std::vector<bool> levels;
    int help_requests = 0;
    bool with_strip = false;
};

}  // namespace vigilor::testing
