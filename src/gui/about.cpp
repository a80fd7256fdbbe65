#include <imgui.h>

#include "view.hpp"

namespace vigilor {

void draw_about(ThreatBoard& board, const ViewContext&) {
    ImGui::Begin("About");
    if (ImGui::Button("Close")) board.about_open = false;
    ImGui::End();
}

}  // namespace vigilor
