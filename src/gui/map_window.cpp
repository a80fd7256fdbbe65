// The map window: the systems within some jumps of the followed character (or of a system
// clicked), the gates between them, each system lit by the intel. It draws the core's layout
// and lights; a hover explains a system, a click centres the map on it.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "core/view/cells.hpp"
#include "core/view/intel_alert.hpp"
#include "core/view/intel_list.hpp"
#include "core/view/map_view.hpp"
#include "core/view/toolbar_model.hpp"
#include "palette.hpp"
#include "view.hpp"
#include "widgets.hpp"

namespace vigilor {
namespace {

// The alpha is a little under 255, so gate lines drawn beneath a label still show through faintly.
constexpr Colour UNLIT_FILL{34, 36, 44, 235};
constexpr Colour GATE_LINE{120, 120, 130, 200};
constexpr Colour BORDER{90, 90, 100};
constexpr Colour HERE_BORDER{255, 230, 90};
constexpr Colour WINDOW_FILL{18, 18, 24, 240};

// The character choice, the way back to following, the distance.
void controls(ThreatBoard& board, const ViewContext& view) {
    IntelBoard& intel = board.intel;
    MapFollow& follow = board.map_view.follow;
    // May be null, so each use below tests it first.
    const CharacterPlace* followed = follow.followed(intel.watch);
    const auto& places = intel.watch.places();
    const auto logged_in =
        std::count_if(places.begin(), places.end(), [](const CharacterPlace& p) { return !p.logged_off; });
    // The choice appears only when there is something to choose: with three known characters of
    // whom one is logged off, two remain and the combo shows.
    if (logged_in > 1 && followed) {
        ImGui::SetNextItemWidth(widgets::text_width("M") * 10.0f);
        if (ImGui::BeginCombo("##map-follow", followed->name.c_str())) {
            // Logged-off characters are left out of the list. The current entry is found by
            // address, so followed must point into this same list of places.
            for (const CharacterPlace& place : places)
                if (!place.logged_off && ImGui::Selectable(place.name.c_str(), &place == followed))
                    follow.follow(place.name);
            ImGui::EndCombo();
        }
        widgets::record(view, "map:follow");
        ImGui::SameLine();
    }
    // Offered only while the map is pinned to a clicked system and there is a character to go back
    // to.
    if (follow.pinned() && followed) {
        const std::string back = std::string(MAP_FOLLOW_BUTTON) + followed->name;
        if (ImGui::Button(back.c_str())) follow.unpin();
        widgets::record(view, "map:unpin");
        ImGui::SameLine();
    }
    // The slider works on a clamped copy, so a stored 0 shows as 1 while the configuration stays
    // as it is until the slider is moved.
    int jumps = std::clamp<int>(board.configuration.map_jumps, 1, MAP_JUMPS_MAX);
    ImGui::SetNextItemWidth(widgets::text_width("M") * 11.0f);
    const std::string format(MAP_JUMPS_FORMAT);
    // AlwaysClamp also limits values typed in with Ctrl+click, which keeps the number within range
    // for the narrowing cast.
    if (ImGui::SliderInt("##map-jumps", &jumps, 1, MAP_JUMPS_MAX, format.c_str(), ImGuiSliderFlags_AlwaysClamp))
        board.configuration.map_jumps = static_cast<uint16_t>(jumps);
    widgets::record(view, "map:jumps");
}

void system_tooltip(const ThreatBoard& board, const ViewContext& view, const MapNode& node) {
    const IntelBoard& intel = board.intel;
    const StarMap& map = *intel.map;
    const SolarSystem* system = map.find(node.system);
    // Leaves before BeginTooltip, so no tooltip is left open for a system the map does not know.
    if (!system) return;
    // ImGui paints a window's background when it begins, so the colour is needed only around
    // BeginTooltip and is popped before the contents.
    ImGui::PushStyleColor(ImGuiCol_PopupBg, palette::to_imgui(palette::tooltip_fill));
    ImGui::BeginTooltip();
    ImGui::PopStyleColor();
    widgets::label(system->name, palette::white, view.fonts.strong);
    ImGui::SameLine();
    widgets::label(system_security_text(system->security), system_security_colour(system->security));
    std::string where(map.region_name(system->region));
    if (node.other_region) where += " (another region)";
    widgets::label(where, palette::light_grey);
    // The distance line is left out when no distance can be given.
    if (const auto distance = intel.watch.distance_to(node.system))
        widgets::label(distance_words(*distance, map), palette::light_yellow);
    // Asks for the rows as the intel list does, but passes this system as well, with a limit of 6.
    const auto reports = intel_rows(intel.watch, intel.pilots, map, GameClock::now(),
                                    board.configuration.intel_alert_jumps, 6, node.system);
    if (!reports.empty()) ImGui::Separator();
    for (const IntelRow& row : reports) {
        widgets::label(row.age, row.colour);
        for (const IntelPilotCell& pilot : row.pilots) {
            ImGui::SameLine();
            widgets::label(name_with_ticker(pilot.name, pilot.ticker), pilot.colour);
        }
        ImGui::SameLine();
        widgets::label(row.text, palette::header_grey);
    }
    ImGui::EndTooltip();
}

// The systems and gates, scaled into the canvas; labels never larger than the window's text.
void canvas(ThreatBoard& board, const ViewContext& view, SystemId centre) {
    // The map pointer is not tested here; draw_map_window returns early when there is none.
    const StarMap& map = *board.intel.map;
    ImFont* font = ImGui::GetFont();
    const float font_size = ImGui::GetFontSize();
    // Clamped as in controls, which runs earlier in the frame, so a moved slider changes the
    // layout at once.
    const int jumps = std::clamp<int>(board.configuration.map_jumps, 1, MAP_JUMPS_MAX);
    // Name widths go to the layout in units of the font size: 90 pixels at size 15 count as 6. The
    // end pointer is passed because a string_view need not end in a null character.
    const MapLayout& layout = board.map_view.layouts.get(map, centre, jumps, font_size, [&](std::string_view name) {
        return font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, name.data(), name.data() + name.size()).x / font_size;
    });
    // Read before the button below, which moves the cursor past the canvas.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::GetContentRegionAvail();
    // Too little room or an empty layout draws nothing; it also keeps a zero size away from
    // InvisibleButton, which does not accept one.
    if (size.x < 8 || size.y < 8 || layout.nodes.empty()) return;
    // Makes the whole canvas one item, so a press on it goes to the map instead of dragging the
    // window. The hover and click must be read before another item is placed.
    ImGui::InvisibleButton("map-canvas", size);
    const bool hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const float margin = 4.0f * view.scale;
    // Pixels per layout unit, by the tighter direction. For a canvas of 400 by 300, margin 4 and
    // half sizes 10 and 7, it is min(196 / 10, 146 / 7) = 19.6. The floor of 1 avoids dividing by
    // zero when a layout has no extent.
    const float scale = std::min((size.x / 2 - margin) / std::max(layout.half_width, 1.0f),
                                 (size.y / 2 - margin) / std::max(layout.half_height, 1.0f));
    // At font size 15 a scale of 19.6 gives 15 and a scale of 9 gives 9, so labels shrink with a
    // crowded map but do not grow on a roomy one.
    const float text = std::min(font_size, scale);  // pixels a line of label text
    const ImVec2 middle(origin.x + size.x / 2, origin.y + size.y / 2);
    // Layout coordinates have their origin in the middle of the canvas.
    auto at = [&](const MapNode& n) { return ImVec2(middle.x + n.x * scale, middle.y + n.y * scale); };

    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Paired with PopClipRect after the loop; an early return in between would leave the clip in
    // place for later drawing.
    draw->PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
    // Gates go first so that the labels cover their ends. An edge holds two indices into
    // layout.nodes.
    for (const MapEdge& edge : layout.edges)
        draw->AddLine(at(layout.nodes[edge.a]), at(layout.nodes[edge.b]), palette::to_u32(GATE_LINE), view.scale);
    const auto lights = map_lights(board.intel.watch, board.intel.pilots, GameClock::now());
    const ImVec2 mouse = ImGui::GetMousePos();
    const MapNode* under_mouse = nullptr;
    for (const MapNode& node : layout.nodes) {
        const SolarSystem* system = map.find(node.system);
        const ImVec2 p = at(node);
        // A node's width is in text units: 6 at text size 15 is 90 pixels, so 45 to each side of
        // the centre.
        const ImVec2 half(node.width * text / 2, MAP_LABEL_HEIGHT * text / 2);
        const ImVec2 lo(p.x - half.x, p.y - half.y), hi(p.x + half.x, p.y + half.y);
        const auto light = lights.find(node.system);
        const bool lit = light != lights.end();
        draw->AddRectFilled(lo, hi, palette::to_u32(lit ? light->second.fill : UNLIT_FILL), 3.0f * view.scale);
        const bool here = node.system == centre;
        draw->AddRect(lo, hi, palette::to_u32(here ? HERE_BORDER : BORDER), 3.0f * view.scale, 0,
                      (here ? 2.0f : 1.0f) * view.scale);
        // The security's colour on the label's left edge, as the game marks it.
        draw->AddRectFilled(lo, ImVec2(lo.x + std::max(2.0f, text * 0.2f), hi.y),
                            palette::to_u32(system_security_colour(system->security)), 3.0f * view.scale,
                            ImDrawFlags_RoundCornersLeft);
        Colour name = here || lit ? palette::white : palette::light_grey;
        // Names in another region are dimmed unless the system is lit, when the report matters
        // more than the region.
        if (node.other_region && !lit) name.a = 150;
        const std::string& label = system->name;
        const float w = font->CalcTextSizeA(text, FLT_MAX, 0.0f, label.c_str()).x;
        draw->AddText(font, text, ImVec2(p.x - w / 2, p.y - text / 2), palette::to_u32(name), label.c_str());
        // The pilot count sits on the label's top right corner, sized by the text: at 15 pixels
        // the circle has a radius of 8.25 and the digits are 12 high, raised by half of that to
        // centre them.
        if (lit && light->second.pilots > 0) {
            const std::string count = std::to_string(light->second.pilots);
            const float r = text * 0.55f;
            const ImVec2 badge(hi.x, lo.y);
            draw->AddCircleFilled(badge, r, palette::to_u32(palette::white));
            const float cw = font->CalcTextSizeA(text * 0.8f, FLT_MAX, 0.0f, count.c_str()).x;
            draw->AddText(font, text * 0.8f, ImVec2(badge.x - cw / 2, badge.y - text * 0.4f),
                          palette::to_u32(Colour{0, 0, 0}), count.c_str());
        }
        // The labels are draw-list shapes and not ImGui items, so their rectangles are handed over
        // directly and the mouse is tested by hand below. Where labels overlap, the later one
        // wins, which is also the one drawn on top.
        if (view.record_widget) view.record_widget("map:" + label, lo, hi);
        if (hovered && mouse.x >= lo.x && mouse.x <= hi.x && mouse.y >= lo.y && mouse.y <= hi.y) under_mouse = &node;
    }
    draw->PopClipRect();
    // A click between the systems ends here and leaves the centre as it was.
    if (!under_mouse) return;
    system_tooltip(board, view, *under_mouse);
    // Pinning comes after all drawing, so this frame stays on the old centre and the next one uses
    // the new.
    if (clicked) board.map_view.follow.pin(under_mouse->system, board.intel.watch);
}

}  // namespace

// Shows the window while show_map is on and a star map is loaded. Inside it is either the controls
// with the canvas below them, or one line of text when intel watching is off or there is no system
// to centre on.
void draw_map_window(ThreatBoard& board, const ViewContext& view) {
    Configuration& config = board.configuration;
    if (!config.show_map || !board.intel.map) return;
    // Only a starting size: later frames keep what the user dragged. With NoSavedSettings ImGui
    // does not store it between runs.
    ImGui::SetNextWindowSize(ImVec2(520.0f * view.scale, 420.0f * view.scale), ImGuiCond_FirstUseEver);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::to_imgui(WINDOW_FILL));
    bool open = true;
    const std::string title(MAP_TITLE);
    const bool shown = ImGui::Begin(title.c_str(), &open,
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleColor();
    // Begin returns false for a collapsed window; the contents are then skipped, but End must be
    // called either way.
    if (shown) {
        if (view.record_widget) {
            const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
            view.record_widget("map:window", at, ImVec2(at.x + size.x, at.y + size.y));
        }
        if (!config.watch_intel) {
            // Passed through "%s" so that a percent sign in the text is not read as a format.
            ImGui::TextWrapped("%s", std::string(MAP_NEEDS_INTEL).c_str());
        } else if (const auto centre = board.map_view.follow.centre(board.intel.watch)) {
            // The centre was taken before the controls ran, so a newly chosen character or an
            // unpin moves the map on the next frame.
            controls(board, view);
            canvas(board, view, *centre);
        } else {
            ImGui::TextWrapped("%s", std::string(INTEL_NO_PLACE).c_str());
        }
    }
    ImGui::End();
    // Begin clears open when the close button is pressed; storing it in the configuration keeps
    // the window closed on later frames.
    if (!open) config.show_map = false;
}

}  // namespace vigilor
