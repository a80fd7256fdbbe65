// The window renders a frame only when its picture differs from the one on the screen.
#include "platform/shell/presented_frame.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "headless.hpp"

namespace vigilor {
namespace {

struct Frames : ::testing::Test {
    Frames() { testing::start_headless_context(ImVec2(400.0f, 300.0f)); }
    ~Frames() override { ImGui::DestroyContext(); }
    // One frame showing `text` at `x`; then whether the screen holds that picture already.
    bool unchanged(const std::string& text, float x = 10.0f, int width = 400) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(x, 10.0f));
        ImGui::Begin("panel");
        ImGui::TextUnformatted(text.c_str());
        ImGui::End();
        ImGui::Render();
        return screen.unchanged(*ImGui::GetDrawData(), width, 300);
    }
    PresentedFrame screen;
};

TEST_F(Frames, OnlyTheSamePictureAtTheSameSizeIsLeftOnTheScreen) {
    EXPECT_FALSE(unchanged("12 seconds ago"));  // nothing shown yet
    EXPECT_FALSE(unchanged("12 seconds ago"));  // nor presented since
    for (int i = 0; i < 3; ++i) {  // a new window settles over its first frames
        unchanged("12 seconds ago");
        screen.presented();
    }
    EXPECT_TRUE(unchanged("12 seconds ago"));
    EXPECT_TRUE(unchanged("12 seconds ago"));
    const struct { const char* what; std::string text; float x; int width; } changes[] = {
        {"a text", "13 seconds ago", 10.0f, 400},
        {"a position", "12 seconds ago", 11.0f, 400},
        {"the framebuffer", "12 seconds ago", 10.0f, 401},
    };
    for (const auto& c : changes) {
        EXPECT_FALSE(unchanged(c.text, c.x, c.width)) << c.what;
        EXPECT_FALSE(unchanged(c.text, c.x, c.width)) << c.what << ", not presented";
        EXPECT_TRUE(unchanged("12 seconds ago")) << c.what << ": the screen still shows the old one";
    }
    screen.forget();  // exposed: the screen's contents are gone
    EXPECT_FALSE(unchanged("12 seconds ago"));
    screen.presented();
    EXPECT_TRUE(unchanged("12 seconds ago"));
}

}  // namespace
}  // namespace vigilor
