#pragma once
// Small UTF-8 helpers for pasted text and for ordering names.
#include <cstddef>
#include <string>
#include <string_view>

namespace vigilor {

// True when `text` is well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// True for the code points of the Unicode White_Space property.
bool is_white_space(char32_t cp);

// `text` without Unicode white space at either end. Needs valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// The Unicode lower-case mapping of `text` (valid UTF-8), code point by code point, with the
// two context rules that matter for names: U+0130 becomes "i" + U+0307, and a capital sigma
// that ends a word becomes the final sigma.
std::string lower_case(std::string_view text);

}  // namespace vigilor
