// The About window: what the tool does, where it lives, and a Close button.
#include <imgui.h>

#include <string>

#include "core/view/cells.hpp"
#include "core/view/toolbar_model.hpp"
#include "palette.hpp"
#include "view.hpp"
#include "widgets.hpp"

namespace vigilor {

void draw_about(ThreatBoard& board, const ViewContext& view) {
    // No p_open: the title bar has no close control, only the Close button closes it.
    if (!ImGui::Begin("About", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::End();
        return;
    }
    widgets::label("Vigilor", palette::purple, view.fonts.title ? view.fonts.title : view.fonts.strong);
    ImGui::Separator();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    widgets::label(ABOUT_TEXT, palette::light_blue);
    ImGui::TextDisabled("Star map: CCP's static data export. EVE Online is a trademark of CCP hf.");
    ImGui::PopTextWrapPos();
    ImGui::TextUnformatted("Website:");
    if (widgets::link(view, tools_page()) && view.open_link) view.open_link(std::string(project_page()));
    ImGui::TextUnformatted("Discord:");
    if (widgets::link(view, community_invite()) && view.open_link) view.open_link(std::string(community_invite()));
    ImGui::Separator();
    if (ImGui::Button("Close")) board.about_open = false;
    widgets::record(view, "about:Close");
    ImGui::End();
}

}  // namespace vigilor
