/*
 * Gives each embedded file as a read-only span of bytes, computed from a pair of linker symbols.
 * The spans own nothing and point into the program's own image, so they stay valid while it runs.
 */
#pragma once
// Files compiled into the program (see shell.cmake): the fonts and the window icon.
#include <cstdint>
#include <span>

extern "C" {
extern const uint8_t vigilor_font_sans[], vigilor_font_sans_end[];
extern const uint8_t vigilor_font_sans_bold[], vigilor_font_sans_bold_end[];
extern const uint8_t vigilor_font_symbola[], vigilor_font_symbola_end[];
extern const uint8_t vigilor_icon_ico[], vigilor_icon_ico_end[];
}

namespace vigilor::embedded {

// Both pointers must belong to the same file; `end` is one past its last byte, so their difference
// is the length.
inline std::span<const uint8_t> between(const uint8_t* begin, const uint8_t* end) {
    return {begin, static_cast<size_t>(end - begin)};
}
inline std::span<const uint8_t> font_sans() { return between(vigilor_font_sans, vigilor_font_sans_end); }
inline std::span<const uint8_t> font_sans_bold() { return between(vigilor_font_sans_bold, vigilor_font_sans_bold_end); }
inline std::span<const uint8_t> font_symbols() { return between(vigilor_font_symbola, vigilor_font_symbola_end); }
inline std::span<const uint8_t> icon_ico() { return between(vigilor_icon_ico, vigilor_icon_ico_end); }

}  // namespace vigilor::embedded
