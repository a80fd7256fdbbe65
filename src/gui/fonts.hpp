#pragma once
// The fonts the window draws with, loaded once at start.
#include <imgui.h>

namespace vigilor {

struct Fonts {
    ImFont* regular = nullptr;  // body text
    ImFont* strong = nullptr;   // bold marks and headings
    ImFont* title = nullptr;    // 16-point strong menu titles
};

}  // namespace vigilor
