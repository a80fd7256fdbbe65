#pragma once
// Colours of the window, named by their role.
#include <imgui.h>

#include "core/colour.hpp"

namespace vigilor::palette {

inline ImVec4 to_imgui(Colour c) {
    return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

inline constexpr Colour green{0, 255, 0};
inline constexpr Colour light_green{144, 238, 144};
inline constexpr Colour light_blue{173, 216, 230};
inline constexpr Colour light_yellow{255, 255, 224};
inline constexpr Colour yellow{255, 255, 0};
inline constexpr Colour orange{255, 165, 0};
inline constexpr Colour light_red{255, 128, 128};
inline constexpr Colour red{255, 0, 0};
inline constexpr Colour light_grey{220, 220, 220};
inline constexpr Colour header_grey{160, 160, 160};
inline constexpr Colour white{255, 255, 255};
inline constexpr Colour purple{146, 52, 228};
inline constexpr Colour tooltip_fill{20, 20, 20, 250};
inline constexpr Colour menu_navy{0, 0, 55};
inline constexpr Colour clear_colour{12, 12, 12, 180};

// The panels' fill: (64, 64, 64) at alpha 50 over a transparent window, opaque otherwise.
inline Colour panel_grey(bool transparent) { return {64, 64, 64, static_cast<uint8_t>(transparent ? 50 : 255)}; }

}  // namespace vigilor::palette
