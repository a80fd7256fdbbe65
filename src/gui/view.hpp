#pragma once
// What the panels need besides the board: fonts and the few actions that reach outside
// the window's drawing (window level, desktop opener).
#include <functional>
#include <string>

#include "core/board/board.hpp"
#include "platform/shell/fonts.hpp"

namespace vigilor {

struct ViewContext {
    Fonts fonts;
    // ImGui units per point (the window's content scale under X11): every size the panels
    // give in points is multiplied by it, as ImGui's own style sizes are.
    float scale = 1.0f;
    std::function<void(bool)> set_on_top;                 // window level: always on top or normal
    std::function<void(const std::string&)> open_link;    // desktop opener
    std::function<void()> request_help_cursor;            // show the help cursor this frame (call while hovering a help mark)
    // Optional hook for headless tests: the screen rectangle of each clickable widget, by a
    // stable id ("header:Kills", "name:<pilot>", "mark:<pilot>:<n>", "menu:<label>", ...).
    std::function<void(const std::string& id, ImVec2 min, ImVec2 max)> record_widget;
};

// The toolbar row inside the "toolbar" panel.
void draw_toolbar(ThreatBoard& board, const ViewContext& view);
// The strip of the Local's groups, between the toolbar and the table, and its height.
void draw_strip(ThreatBoard& board, const ViewContext& view);
float strip_height();
// The About window, drawn only while board.about_open is true.
void draw_about(ThreatBoard& board, const ViewContext& view);

}  // namespace vigilor
