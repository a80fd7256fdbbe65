#include <gtest/gtest.h>

#include <imgui.h>

#include "platform/shell/fonts.hpp"

namespace vigilor {
namespace {

// Every symbol the window's labels use, and letters of the scripts pasted names come in.
constexpr ImWchar needed[] = {
    0x2714, 0x2716, 0x25A1, 0x2796, 0x2795, 0x26A0, 0x2139, 0x2630, 0x2022, '@', 0x2019,  // ✔ ✖ □ ➖ ➕ ⚠ ℹ ☰ • @ ’
    0x25B2, 0x25BC, 0x00D7,                                                           // ▲ ▼ × (arrivals, labels)
    0x1F6E0, 0x1F4CC, 0x1F4BE, 0x1F4C2, 0x1F504,                                      // 🛠 📌 💾 📂 🔄
    0x00E9, 0x0141, 0x03A9, 0x0416, 0x0451,                                           // é Ł Ω Ж ё
};

TEST(Fonts, EveryFaceHasEverySymbolTheWindowShows) {
    ImGui::CreateContext();
    const Fonts fonts = load_fonts();
    ASSERT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    for (ImFont* font : {fonts.regular, fonts.strong, fonts.title}) {
        ASSERT_NE(font, nullptr);
        for (ImWchar c : needed) EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << std::hex << "U+" << c;
    }
    EXPECT_EQ(fonts.title->FontSize, 16.0f);
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], fonts.regular);  // the default font
    ImGui::DestroyContext();
}

}  // namespace
}  // namespace vigilor
