#include <imgui.h>

#include "view.hpp"

namespace vigilor {

void draw_toolbar(ThreatBoard& board, const ViewContext&) {
    if (ImGui::Button("\u2139  About")) board.about_open = true;
}

}  // namespace vigilor
