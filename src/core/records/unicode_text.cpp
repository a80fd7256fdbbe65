/*
 * Checks, trims and lower-cases UTF-8 text, with utf8proc supplying the decoding, the character
 * categories and the plain lower-case mapping. Validation takes arbitrary bytes and belongs first,
 * because trimming and lower-casing step through the text by code point and rely on well-formed
 * input. Lower-casing looks at the neighbours of a capital sigma in the source text, not in the
 * output built so far.
 */
#include "core/records/unicode_text.hpp"

#include <cstdint>
#include <cstring>

#include <utf8proc.h>

namespace vigilor {
namespace {

// Length of the well-formed sequence starting at `p` (at most `left` bytes), 0 when ill-formed.
size_t sequence_length(const unsigned char* p, size_t left) {
    const unsigned char b0 = p[0];
    if (b0 < 0x80) return 1;
    // The bound is tested before the byte is read, so a sequence cut off by the end of the text
    // counts as ill-formed.
    auto cont = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    // Lead bytes C0 and C1 are refused because they could only begin overlong forms of ASCII; 80
    // to BF are continuation bytes and cannot lead.
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3 || !cont(1) || !cont(2)) return 0;
        if (b0 == 0xE0 && p[1] < 0xA0) return 0;  // overlong
        if (b0 == 0xED && p[1] > 0x9F) return 0;  // surrogates
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
        if (b0 == 0xF0 && p[1] < 0x90) return 0;  // overlong
        if (b0 == 0xF4 && p[1] > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

// Decodes the code point at byte `i` of valid UTF-8 and its length.
char32_t decode_at(std::string_view s, size_t i, size_t& len) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    // A failed decode still reports one byte, so a loop that advances by the length makes
    // progress.
    len = n > 0 ? static_cast<size_t>(n) : 1;
    return n > 0 ? static_cast<char32_t>(cp) : U'\uFFFD';
}

// Start of the code point that ends just before byte `end` of valid UTF-8.
size_t previous_start(std::string_view s, size_t end) {
    // Needs an end above 0, or the subtraction wraps. For the bytes 61 E2 82 AC and end 4 it steps
    // back from 3 over two continuation bytes and stops at 1, the lead byte E2.
    size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

void append_utf8(std::string& out, char32_t cp) {
    utf8proc_uint8_t buf[4];
    auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

bool is_cased(char32_t cp) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT: return true;
        default: return false;
    }
}

// The code points listed singly include punctuation such as the apostrophe, whose category the
// second switch does not cover. Skipping them lets ends_word see the letter behind an apostrophe,
// so a sigma before it is not taken for the end of a word.
bool is_case_ignorable(char32_t cp) {
    switch (cp) {
        case U'\'': case U'.': case U':': case U'^': case U'`':
        case 0x00B7: case 0x0387: case 0x05F4: case 0x2018: case 0x2019: case 0x2024:
        case 0x2027: case 0xFE13: case 0xFE52: case 0xFE55: case 0xFF07: case 0xFF0E: case 0xFF1A:
            return true;
        default: break;
    }
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_ME:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_SK: return true;
        default: return false;
    }
}

// The Final_Sigma context: a cased letter before (past case-ignorables), none after.
bool ends_word(std::string_view s, size_t start, size_t len) {
    bool cased_before = false;
    for (size_t i = start; i > 0;) {
        i = previous_start(s, i);
        size_t n = 0;
        char32_t cp = decode_at(s, i, n);
        if (is_case_ignorable(cp)) continue;
        cased_before = is_cased(cp);
        break;
    }
    // A sigma with no cased letter before it is not final, so a lone capital sigma becomes the
    // ordinary small one.
    if (!cased_before) return false;
    for (size_t i = start + len; i < s.size();) {
        size_t n = 0;
        char32_t cp = decode_at(s, i, n);
        i += n;
        if (is_case_ignorable(cp)) continue;
        return !is_cased(cp);
    }
    // Reached when nothing, or only case-ignorable characters, follows: in "ΣΑΣ" the last sigma
    // gets here and the first does not.
    return true;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (n - i >= 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            // The mask tests the top bit of all eight bytes at once, so byte order does not
            // matter. If one is set, a single sequence is checked below and the fast path is tried
            // again after it.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        size_t len = sequence_length(p + i, n - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t len = 0;
        if (!is_white_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    size_t end = text.size();
    // For text that is all white space the first loop has already reached the end, so this one
    // does not run and the result is empty.
    while (end > begin) {
        size_t start = previous_start(text, end);
        size_t len = 0;
        if (!is_white_space(decode_at(text, start, len))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string lower_case(std::string_view text) {
    std::string out;
    // Only a first guess: the output can be longer, as U+0130 takes two bytes and its replacement
    // three.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : static_cast<char>(byte));
            ++i;
            continue;
        }
        size_t len = 0;
        const char32_t cp = decode_at(text, i, len);
        // Handled apart because utf8proc_tolower returns a single code point and this mapping
        // needs two.
        if (cp == 0x0130) {
            out += "i\u0307";
        } else if (cp == 0x03A3) {
            append_utf8(out, ends_word(text, i, len) ? U'\u03C2' : U'\u03C3');
        } else {
            append_utf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
        }
        i += len;
    }
    return out;
}

}  // namespace vigilor
