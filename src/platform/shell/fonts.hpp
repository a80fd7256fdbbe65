#pragma once
// The fonts the window draws with: the handles the GUI draws with, and the building of the
// font atlas from the embedded fonts at start.
#include <imgui.h>

namespace vigilor {

struct Fonts {
    ImFont* regular = nullptr;  // body text
    ImFont* strong = nullptr;   // bold marks and headings
    ImFont* title = nullptr;    // 16-point strong menu titles
};

// Adds DejaVu Sans (regular and bold) with Symbola merged in for symbols and emoji to the
// current ImGui context's atlas, using the FreeType rasteriser, rasterised at `pixels` pixels
// per point so that text is sharp on the screen it is drawn on. Needs a current context.
Fonts load_fonts(float pixels = 1.0f);

}  // namespace vigilor
