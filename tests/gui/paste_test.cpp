/*
 * Checks how pasted text reaches the program: unify_line_breaks on plain strings, then take_paste
 * inside headless frames whose clipboard is a string in the fixture. Key state carries over from
 * one frame to the next within a test, so a new press of V needs a frame with V up before it.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <optional>
#include <string>

#include "gui/app.hpp"
#include "headless.hpp"

namespace vigilor {
namespace {

// Only a \r directly before a \n goes: "a\r\r\nb" loses one of its two, and a lone \r stays.
TEST(Paste, CarriageReturnLineFeedsBecomeLineFeeds) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Alpha One\r\nBravo\r\n", "Alpha One\nBravo\n"},
        {"a\r\r\nb", "a\r\nb"},
        {"a\rb\r", "a\rb\r"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(unify_line_breaks(c.in), c.out) << c.in;
}

// One headless frame with the given keys held and clipboard text; returns take_paste().
class PasteFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ImGuiIO& io = testing::start_headless_context(ImVec2(400, 300));
        io.KeyMap[ImGuiKey_V] = 'V';
        io.ClipboardUserData = &clipboard;
        // The callback is a plain function pointer and cannot capture, so the string reaches it
        // through ClipboardUserData.
        io.GetClipboardTextFn = [](void* data) { return static_cast<std::string*>(data)->c_str(); };
    }
    void TearDown() override { ImGui::DestroyContext(); }

    std::optional<std::string> frame(bool ctrl, bool v, bool typing = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeysDown[static_cast<int>('V')] = v;
        ImGui::NewFrame();
        // Set after NewFrame, which overwrites WantTextInput.
        io.WantTextInput = typing;
        auto pasted = take_paste();
        ImGui::Render();
        return pasted;
    }

    std::string clipboard;
};

TEST_F(PasteFrame, CtrlVHandsOverTheClipboardOnce) {
    clipboard = "Alpha One\r\nBravo\r\n";
    EXPECT_EQ(frame(true, true), "Alpha One\nBravo\n");
    EXPECT_EQ(frame(true, true), std::nullopt) << "held key repeats nothing in the next frame";
    EXPECT_EQ(frame(true, false), std::nullopt);
}

TEST_F(PasteFrame, NoPasteWithoutCtrlWhileTypingOrFromAnEmptyClipboard) {
    clipboard = "Alpha One";
    EXPECT_EQ(frame(false, true), std::nullopt);
    // Lets go of V; otherwise the next nullopt could come from the held key instead of the typing.
    frame(false, false);
    EXPECT_EQ(frame(true, true, true), std::nullopt);
    frame(false, false);
    clipboard.clear();
    EXPECT_EQ(frame(true, true), std::nullopt);
}

}  // namespace
}  // namespace vigilor
