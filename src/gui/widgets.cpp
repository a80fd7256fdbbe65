/*
 * Wraps ImGui calls into the labels, tooltips, popups and flat buttons that the panels share, with
 * colours from the palette and sizes multiplied by the view's scale. Several helpers work on the
 * last submitted item, so record and the tooltip functions must directly follow the widget they
 * concern. Each helper pops the styles it pushed before returning. A begin function that returns
 * true leaves a window open, which the caller has to end.
 */
#include "widgets.hpp"

#include <imgui_internal.h>

#include "palette.hpp"

namespace vigilor::widgets {

ImFont* font(ImFont* wanted) { return wanted ? wanted : ImGui::GetFont(); }

void label(std::string_view text, Colour colour) {
    if (text.empty()) text = "";  // an empty view may have no data pointer
    ImGui::PushStyleColor(ImGuiCol_Text, palette::to_imgui(colour));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

void label(std::string_view text, Colour colour, ImFont* f) {
    if (!f) return label(text, colour);
    ImGui::PushFont(f);
    label(text, colour);
    ImGui::PopFont();
}

float text_width(std::string_view text, ImFont* f) {
    if (text.empty()) return 0.0f;
    ImFont* use = font(f);
    // A font of 16 pixels with a global scale of 1.5 is measured at 24. A scale set on a single
    // window is not included.
    const float size = use->FontSize * GImGui->IO.FontGlobalScale;  // as ImGui draws it; no call per cell
    return use->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

void record(const ViewContext& view, const std::string& id) {
    if (view.record_widget) view.record_widget(id, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

bool begin_tooltip(const ViewContext& view, Colour frame) {
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return false;  // disabled switches explain why
    if (view.request_help_cursor) view.request_help_cursor();
    ImGui::PushStyleColor(ImGuiCol_PopupBg, palette::to_imgui(palette::tooltip_fill));
    ImGui::PushStyleColor(ImGuiCol_Border, palette::to_imgui(frame));
    // ImGui takes the border size and draws the background when the window begins, so the styles
    // can be popped straight after BeginTooltip and do not affect the contents.
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f * view.scale);
    ImGui::BeginTooltip();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    return true;
}

void end_tooltip() { ImGui::EndTooltip(); }

void tooltip(const ViewContext& view, const Tooltip& tip, ImFont* f) {
    if (!begin_tooltip(view, tip.frame)) return;
    label(tip.text, tip.text_colour, f);
    end_tooltip();
}

namespace {

// The padding and colour matter only while begin runs, so they are popped whether or not the popup
// is open, and its contents keep the normal style.
bool navy_frame(const ViewContext& view, bool (*begin)(const char*), const char* id) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f * view.scale, 6.0f * view.scale));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, palette::to_imgui(palette::menu_navy));
    const bool open = begin(id);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    return open;
}

// These two give the openers the one-parameter signature that navy_frame calls; default arguments
// are not part of a function pointer's type.
bool context_item(const char* id) { return ImGui::BeginPopupContextItem(id, ImGuiPopupFlags_MouseButtonRight); }
bool plain_popup(const char* id) { return ImGui::BeginPopup(id); }

}  // namespace

bool begin_navy_context_menu(const ViewContext& view, const char* id) { return navy_frame(view, context_item, id); }
// True while the menu is open or in the frame whose right-button release would open it, so a
// caller can skip preparing a menu otherwise. It must run under the same id stack as the menu and
// directly after its item.
bool context_menu_wanted(const char* id) {
    return ImGui::IsPopupOpen(id) || (ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
                                      ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup));
}

bool begin_navy_popup(const ViewContext& view, const char* id) { return navy_frame(view, plain_popup, id); }

void menu_title(const ViewContext& view, std::string_view text) {
    label(text, palette::light_yellow, view.fonts.title ? view.fonts.title : view.fonts.strong);
}

bool text_button(const char* label_with_id, Colour colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, palette::to_imgui(colour));
    for (ImGuiCol c : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
        ImGui::PushStyleColor(c, palette::to_imgui(palette::invisible));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
    const bool clicked = ImGui::Button(label_with_id);
    ImGui::PopStyleVar();
    // Four colours: the text and the three button states set in the loop. The count must follow
    // any change to that list.
    ImGui::PopStyleColor(4);
    return clicked;
}

bool link(const ViewContext& view, std::string_view text) {
    const ImVec4 colour = ImGui::GetStyleColorVec4(ImGuiCol_ButtonHovered);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    record(view, "link:" + std::string(text));
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), max, ImGui::GetColorU32(colour));
    }
    // Plain text has no button behaviour, so the link reacts to the press itself, not to the
    // release.
    return hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

}  // namespace vigilor::widgets
