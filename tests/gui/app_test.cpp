#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/app.hpp"
#include "headless.hpp"
#include "support/held_jobs.hpp"

namespace vigilor {
namespace {

// Keeps the jobs instead of running them: these tests look at the frame, not the lookups.
using testing::HeldJobs;

class BoardFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ImGuiIO& io = testing::start_headless_context(ImVec2(720.7f, 300.2f));
        ImFont* font = io.Fonts->Fonts[0];
        view.fonts = {font, font, font};
        io.KeyMap[ImGuiKey_V] = 'V';
        io.ClipboardUserData = &clipboard;
        io.GetClipboardTextFn = [](void* data) { return static_cast<std::string*>(data)->c_str(); };
        services.jobs = jobs;
        view.set_on_top = [](bool) {};
        view.open_link = [](const std::string&) {};
        view.request_help_cursor = [] {};
    }
    void TearDown() override {
        jobs->jobs.clear();  // a held job holds the services that hold it: break the cycle
        ImGui::DestroyContext();
    }

    void frame(bool paste = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = paste;
        io.KeysDown[static_cast<int>('V')] = paste;
        ImGui::NewFrame();
        board_update(board, view, services);
        ImGui::Render();
    }

    ThreatBoard board;
    ViewContext view;
    std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
    LookupServices services;
    std::string clipboard;
};

TEST_F(BoardFrame, PastedLocalListFillsTheRowsAndStartsOneLookup) {
    clipboard = "Bravo-Two\r\nAlpha One\r\n";
    frame(true);
    frame();
    ASSERT_EQ(board.display_list.size(), 2u);
    EXPECT_EQ(board.display_list[0]->read()->name, "Alpha One");
    EXPECT_EQ(board.store.size(), 2u);
    EXPECT_EQ(jobs->jobs.size(), 1u);
}

TEST_F(BoardFrame, RejectedPasteChangesNothing) {
    clipboard = "Alpha One\nnot a name!\n";
    frame(true);
    EXPECT_TRUE(board.board.empty());
    EXPECT_TRUE(board.store.empty());  // not even the line that was a name
    EXPECT_TRUE(jobs->jobs.empty());
}

TEST_F(BoardFrame, ToolbarSpansTheTopAndTheTableFillsTheRest) {
    for (int i = 0; i < 3; ++i) frame();  // auto-fitting takes a frame or two
    ASSERT_TRUE(board.content_size);
    EXPECT_FLOAT_EQ(board.content_size->first, 720.7f);  // kept as measured; cut on exit
    EXPECT_FLOAT_EQ(board.content_size->second, 300.2f);
    const ImGuiWindow* toolbar = ImGui::FindWindowByName("toolbar");
    const ImGuiWindow* table = ImGui::FindWindowByName("table");
    ASSERT_TRUE(toolbar && table);
    EXPECT_EQ(toolbar->Pos.x, 0.0f);
    EXPECT_EQ(toolbar->Pos.y, 0.0f);
    EXPECT_NEAR(toolbar->Size.x, 720.7f, 1.0f);  // ImGui sizes windows in whole pixels
    EXPECT_GT(toolbar->Size.y, 0.0f);
    EXPECT_FLOAT_EQ(table->Pos.y, toolbar->Size.y);
    EXPECT_NEAR(table->Pos.y + table->Size.y, 300.2f, 1.0f);
    EXPECT_NEAR(table->Size.x, 720.7f, 1.0f);
    EXPECT_EQ(toolbar->WindowPadding.x, 0.0f);
    EXPECT_EQ(toolbar->WindowBorderSize, 0.0f);
    EXPECT_EQ(toolbar->WindowRounding, 0.0f);
}

// On a screen of scale 2 ImGui counts pixels, two to a point; the size kept is in points.
TEST_F(BoardFrame, ContentSizeIsKeptInPoints) {
    view.scale = 2.0f;
    frame();
    ASSERT_TRUE(board.content_size);
    EXPECT_FLOAT_EQ(board.content_size->first, 720.7f / 2.0f);
    EXPECT_FLOAT_EQ(board.content_size->second, 300.2f / 2.0f);
}

TEST_F(BoardFrame, AboutWindowOnlyWhileOpen) {
    frame();
    const int closed_windows = ImGui::GetCurrentContext()->WindowsActiveCount;
    board.about_open = true;
    frame();
    EXPECT_GT(ImGui::GetCurrentContext()->WindowsActiveCount, closed_windows);
}

}  // namespace
}  // namespace vigilor
