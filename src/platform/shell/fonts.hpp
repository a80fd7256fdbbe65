#pragma once
// Builds the font atlas from the embedded fonts.
#include "gui/fonts.hpp"

namespace vigilor {

// Adds DejaVu Sans (regular and bold) with Symbola merged in for symbols and emoji to the
// current ImGui context's atlas, using the FreeType rasteriser. Needs a current context.
Fonts load_fonts();

}  // namespace vigilor
