#include <imgui.h>

#include "view.hpp"

namespace vigilor {

void draw_table(ThreatBoard& board, const ViewContext&) {
    board.hidden_count = 0;
    for (const PilotHandle& handle : board.display_list) {
        auto pilot = handle->write();
        ImGui::TextUnformatted(pilot->name.c_str());
    }
}

}  // namespace vigilor
