#pragma once
// Small drawing helpers shared by the panels: coloured labels, framed tooltips, the navy
// popup frame, link labels and the test hook that records widget rectangles.
#include <imgui.h>

#include <string>
#include <string_view>

#include "core/view/cells.hpp"
#include "view.hpp"

namespace vigilor::widgets {

// The font to draw with, falling back to the current one when a handle is not loaded.
ImFont* font(ImFont* wanted);

void label(std::string_view text, Colour colour);
void label(std::string_view text, Colour colour, ImFont* font);
// Width of `text` drawn in `font` (the current font when null), in ImGui units.
float text_width(std::string_view text, ImFont* font = nullptr);

// Hands the last item's rectangle to the test hook, when one is set.
void record(const ViewContext& view, const std::string& id);

// While the last item is hovered: the help cursor and a tooltip window filled with the
// tooltip black and outlined 1 point in `frame`. Returns true when the tooltip is open;
// the caller then draws its content and calls end_tooltip().
bool begin_tooltip(const ViewContext& view, Colour frame);
void end_tooltip();
// The common case: one line of text in the tooltip.
void tooltip(const ViewContext& view, const Tooltip& tip, ImFont* font = nullptr);

// A context menu on the last item, opened by a right click, on menu navy with 8 x 6 margins.
bool begin_navy_context_menu(const ViewContext& view, const char* id);
// Whether begin_navy_context_menu(id) for the last item may show its menu in this frame: it is
// open, or the right click that opens it has just been released over the item.
bool context_menu_wanted(const char* id);
// A popup on menu navy (the toolbar's drop-down menus).
bool begin_navy_popup(const ViewContext& view, const char* id);
// A 16-point strong title in light yellow.
void menu_title(const ViewContext& view, std::string_view text);

// A frameless button that looks like a label; true when clicked.
bool text_button(const char* label_with_id, Colour colour);
// Underlined link text with the hand cursor; true when clicked.
bool link(const ViewContext& view, std::string_view text);

}  // namespace vigilor::widgets
