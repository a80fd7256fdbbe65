#pragma once
// Colours of the window, named by their role. The row and cell colours come from the core.
#include <imgui.h>

#include "core/view/cells.hpp"
#include "core/records/colour.hpp"

namespace vigilor::palette {

inline ImVec4 to_imgui(Colour c) {
    return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
inline ImU32 to_u32(Colour c) { return IM_COL32(c.r, c.g, c.b, c.a); }

inline constexpr Colour green = colours::green;
inline constexpr Colour light_green = colours::light_green;
inline constexpr Colour light_blue = colours::light_blue;
inline constexpr Colour light_yellow = colours::light_yellow;
inline constexpr Colour yellow = colours::yellow;
inline constexpr Colour orange = colours::orange;
inline constexpr Colour light_red = colours::light_red;
inline constexpr Colour red = colours::red;
inline constexpr Colour light_grey = colours::light_grey;
inline constexpr Colour header_grey = colours::header_grey;
inline constexpr Colour white = colours::white;
inline constexpr Colour purple = colours::purple;
inline constexpr Colour tooltip_fill{20, 20, 20, 250};
inline constexpr Colour menu_navy{0, 0, 55};
inline constexpr Colour clear_colour{12, 12, 12, 180};
inline constexpr Colour invisible{0, 0, 0, 0};

// The panels' fill: (64, 64, 64) at alpha 50 over a transparent window, opaque otherwise.
inline Colour panel_grey(bool transparent) { return {64, 64, 64, static_cast<uint8_t>(transparent ? 50 : 255)}; }

}  // namespace vigilor::palette
