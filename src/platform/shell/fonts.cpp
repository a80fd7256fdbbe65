#include "fonts.hpp"

#include <imgui.h>
#include <imgui_freetype.h>

#include "embedded.hpp"

namespace vigilor {
namespace {

constexpr float body_size = 14.0f;
constexpr float title_size = 16.0f;

// Text scripts a pasted name or a label may use, plus the symbol blocks the labels draw
// from (✔ ✖ ➕ ➖ □ ⚠ ℹ ☰ • ’ …).
const ImWchar text_ranges[] = {
    0x0020, 0x024F,  // Basic Latin, Latin-1, Latin Extended-A and -B
    0x0370, 0x03FF,  // Greek
    0x0400, 0x052F,  // Cyrillic and its supplement
    0x1E00, 0x1EFF,  // Latin Extended Additional
    0x2000, 0x206F,  // General Punctuation
    0x20A0, 0x20CF,  // currency signs
    0x2100, 0x21FF,  // letterlike symbols, arrows
    0x2500, 0x27BF,  // box drawing, shapes, miscellaneous symbols, dingbats
    0xFFFD, 0xFFFD,  // replacement character
    0,
};
// Emoji blocks for body text, which may show pasted chat text; only Symbola has them.
const ImWchar all_emoji[] = {
    0x1F300, 0x1F5FF,  // miscellaneous symbols and pictographs
    0x1F600, 0x1F6FF,  // emoticons, transport and map symbols
    0,
};
// Labels and titles only ever use these (🛠 📌 💾 📂 🔄); fewer glyphs, a faster start.
const ImWchar label_emoji[] = {
    0x1F6E0, 0x1F6E0, 0x1F4CC, 0x1F4CC, 0x1F4BE, 0x1F4BE, 0x1F4C2, 0x1F4C2, 0x1F504, 0x1F504, 0,
};

ImFont* add_font(std::span<const uint8_t> face, float size, const ImWchar* emoji_ranges) {
    ImGuiIO& io = ImGui::GetIO();
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the data lives in the program's image
    ImFont* font = io.Fonts->AddFontFromMemoryTTF(const_cast<uint8_t*>(face.data()), int(face.size()),
                                                  size, &config, text_ranges);
    ImFontConfig merge;
    merge.FontDataOwnedByAtlas = false;
    merge.MergeMode = true;  // fills only code points the main face lacks
    const auto symbols = embedded::font_symbols();
    io.Fonts->AddFontFromMemoryTTF(const_cast<uint8_t*>(symbols.data()), int(symbols.size()), size, &merge,
                                   text_ranges);
    io.Fonts->AddFontFromMemoryTTF(const_cast<uint8_t*>(symbols.data()), int(symbols.size()), size, &merge,
                                   emoji_ranges);
    return font;
}

}  // namespace

Fonts load_fonts(float pixels) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    Fonts fonts;
    fonts.regular = add_font(embedded::font_sans(), body_size * pixels, all_emoji);  // first font: ImGui's default
    fonts.strong = add_font(embedded::font_sans_bold(), body_size * pixels, label_emoji);
    fonts.title = add_font(embedded::font_sans_bold(), title_size * pixels, label_emoji);
    io.Fonts->Build();
    return fonts;
}

}  // namespace vigilor
