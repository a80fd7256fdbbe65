// The store files' former JSON tokenizer, kept for the fuzzers only: they check that it and
// json::Reader accept the same texts and read the same values from them.
#include "legacy/legacy_reader.hpp"

#include <algorithm>

namespace vigilor::fuzz {

using json::utf8_sequence_length;

namespace {

// Only the four white space characters of JSON count; isspace would also let vertical tab and form
// feed through.
bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns 0 to 15, or -1 for anything else, which hex4 uses to refuse the escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes one code point as one to four bytes, six bits in each continuation byte. For example
// 0x20AC takes the third branch and gives E2 82 AC. Surrogates are not checked here, so the caller
// must have joined or refused them.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

void LegacyReader::skip_ws() {
    while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
}

// Looks at the current byte without skipping white space, so callers skip it first. A mismatch
// fails the reader for good.
bool LegacyReader::expect(char c) {
    if (failed_) return false;
    if (pos_ < text_.size() && text_[pos_] == c) {
        ++pos_;
        return true;
    }
    failed_ = true;
    return false;
}

// Skips white space but does not consume the byte, so after a nonzero result pos_ is on the
// value's first byte. The other methods rely on this when they index text_[pos_] without a bounds
// check.
char LegacyReader::peek() {
    if (failed_) return 0;
    skip_ws();
    return pos_ < text_.size() ? text_[pos_] : 0;
}

bool LegacyReader::begin_object() {
    // At most MAX_DEPTH containers may be open at once, which also bounds the recursion of
    // skip_any: the 257th nested one fails.
    if (peek() != '{' || depth_ >= MAX_DEPTH) return fail(), false;
    ++pos_;
    ++depth_;
    started_.push_back(false);
    return true;
}

bool LegacyReader::next_member(std::string_view& key) {
    // A 0 from peek covers both the end of the text and an earlier failure, so an unclosed object
    // fails here.
    if (peek() == 0 || started_.empty()) return fail(), false;
    if (text_[pos_] == '}') {
        ++pos_;
        --depth_;
        started_.pop_back();
        return false;
    }
    // From the second member on a comma must come first. After it only a quote is accepted, so the
    // trailing comma in {"a":1,} fails.
    if (started_.back()) {
        if (!expect(',')) return false;
        skip_ws();
    }
    started_.back() = true;
    if (pos_ >= text_.size() || text_[pos_] != '"') return fail(), false;
    // The buffer is reused for every key, which is why a key returned earlier does not outlive
    // this call.
    key_.clear();
    if (!read_string_into(key_)) return false;
    skip_ws();
    if (!expect(':')) return false;
    key = key_;
    return true;
}

bool LegacyReader::begin_array() {
    if (peek() != '[' || depth_ >= MAX_DEPTH) return fail(), false;
    ++pos_;
    ++depth_;
    started_.push_back(false);
    return true;
}

bool LegacyReader::next_element() {
    if (peek() == 0 || started_.empty()) return fail(), false;
    if (text_[pos_] == ']') {
        ++pos_;
        --depth_;
        started_.pop_back();
        return false;
    }
    // Nothing after the comma is examined here. For [1,] this returns true, and reading the value
    // with u64, string or skip_value then fails on the bracket.
    if (started_.back() && !expect(',')) return false;
    started_.back() = true;
    return true;
}

bool LegacyReader::null_here() {
    if (peek() != 'n') return false;
    // A value starting with n can only be null, so another spelling is a failure and not just a
    // false.
    if (text_.substr(pos_, 4) != "null") return fail(), false;
    pos_ += 4;
    return true;
}

std::optional<uint64_t> LegacyReader::u64() {
    if (!is_digit(peek())) return fail(), std::nullopt;
    uint64_t n = 0;
    // A leading zero ends the number at once, so 0 is read as zero while 01 is refused by the
    // check below.
    if (text_[pos_] == '0') {
        ++pos_;
    } else {
        while (pos_ < text_.size() && is_digit(text_[pos_])) {
            const auto d = static_cast<uint64_t>(text_[pos_] - '0');
            // Tests before multiplying, so n never wraps. With n at 1844674407370955161, a next
            // digit of 5 gives exactly UINT64_MAX and passes; a 6 lowers the limit to
            // 1844674407370955160 and fails.
            if (n > (UINT64_MAX - d) / 10) return fail(), std::nullopt;
            n = n * 10 + d;
            ++pos_;
        }
    }
    if (pos_ < text_.size()) {
        const char c = text_[pos_];
        // A fraction or exponent makes it a different kind of number; a digit after a leading
        // zero is not JSON at all.
        if (c == '.' || c == 'e' || c == 'E' || is_digit(c)) return fail(), std::nullopt;
    }
    return n;
}

std::optional<bool> LegacyReader::boolean() {
    const char c = peek();
    // substr shortens itself at the end of the text, so a cut-off word such as "tru" compares
    // unequal and falls through to the failure.
    if (c == 't' && text_.substr(pos_, 4) == "true") {
        pos_ += 4;
        return true;
    }
    if (c == 'f' && text_.substr(pos_, 5) == "false") {
        pos_ += 5;
        return false;
    }
    return fail(), std::nullopt;
}

std::optional<std::string> LegacyReader::string() {
    if (peek() != '"') return fail(), std::nullopt;
    std::string out;
    if (!read_string_into(out)) return std::nullopt;
    return out;
}

bool LegacyReader::read_string_into(std::string& out) {
    ++pos_;  // opening quote
    const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
    const size_t n = text_.size();
    while (true) {
        // Plain ASCII is copied in one run; the loop stops at a quote, backslash, control byte or
        // non-ASCII byte, each handled below.
        size_t run = pos_;
        while (run < n && s[run] >= 0x20 && s[run] < 0x80 && s[run] != '"' && s[run] != '\\') ++run;
        out.append(text_.data() + pos_, run - pos_);
        pos_ = run;
        if (pos_ >= n) return fail(), false;
        const unsigned char c = s[pos_];
        if (c == '"') {
            ++pos_;
            return true;
        }
        // Control characters may appear in a JSON string only as escapes.
        if (c < 0x20) return fail(), false;
        if (c >= 0x80) {
            // The sequence is copied whole and unchanged; a length of 0 is treated as malformed
            // UTF-8.
            const size_t len = utf8_sequence_length(s + pos_, n - pos_);
            if (len == 0) return fail(), false;
            out.append(text_.data() + pos_, len);
            pos_ += len;
            continue;
        }
        // Backslash escape.
        if (pos_ + 1 >= n) return fail(), false;
        const char e = text_[pos_ + 1];
        pos_ += 2;
        switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                // Reads four hex digits and moves past them only on success; -1 means too few
                // bytes or a wrong digit.
                auto hex4 = [&]() -> int {
                    if (pos_ + 4 > n) return -1;
                    int v = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int h = hex_value(text_[pos_ + static_cast<size_t>(i)]);
                        if (h < 0) return -1;
                        v = v * 16 + h;
                    }
                    pos_ += 4;
                    return v;
                };
                int cp = hex4();
                // A low surrogate may not come first, as it has meaning only after a high one.
                if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return fail(), false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (text_.substr(pos_, 2) != "\\u") return fail(), false;
                    pos_ += 2;
                    const int lo = hex4();
                    if (lo < 0xDC00 || lo > 0xDFFF) return fail(), false;
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200,
                    // which is 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                append_utf8(out, static_cast<uint32_t>(cp));
                break;
            }
            default: return fail(), false;
        }
    }
}

// Checks the grammar only and computes no value, so a number of any size passes. In 01 it stops
// after the zero, and the leftover digit fails the next expect or finish. On success
// plain_unsigned stays true only without a sign, fraction or exponent.
bool LegacyReader::scan_number(bool& plain_unsigned) {
    const size_t n = text_.size();
    plain_unsigned = true;
    if (pos_ < n && text_[pos_] == '-') {
        plain_unsigned = false;
        ++pos_;
    }
    if (pos_ >= n || !is_digit(text_[pos_])) return fail(), false;
    if (text_[pos_] == '0') {
        ++pos_;
    } else {
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
    }
    if (pos_ < n && text_[pos_] == '.') {
        plain_unsigned = false;
        ++pos_;
        if (pos_ >= n || !is_digit(text_[pos_])) return fail(), false;
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
    }
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        plain_unsigned = false;
        ++pos_;
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ >= n || !is_digit(text_[pos_])) return fail(), false;
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
    }
    return true;
}

void LegacyReader::skip_value() { skip_any(); }

// Consumes one whole value of any kind, calling itself for nested ones, and validates it as
// strictly as reading it would.
bool LegacyReader::skip_any() {
    const char c = peek();
    switch (c) {
        case '{': {
            if (!begin_object()) return false;
            std::vector<std::string> keys;
            std::string_view key;
            while (next_member(key)) {
                // The key is copied because its view points into key_, which the next member or a
                // nested object overwrites.
                keys.emplace_back(key);
                if (!skip_any()) return false;
            }
            // next_member returns false both at the closing brace and on failure; only failed_
            // tells them apart.
            if (failed_) return false;
            std::sort(keys.begin(), keys.end());
            if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return fail(), false;
            return true;
        }
        case '[':
            if (!begin_array()) return false;
            while (next_element()) {
                if (!skip_any()) return false;
            }
            return !failed_;
        case '"': {
            std::string ignored;
            return read_string_into(ignored);
        }
        case 't':
        case 'f': return boolean().has_value();
        case 'n': return null_here();
        default: {
            bool plain = false;
            if (c != '-' && !is_digit(c)) return fail(), false;
            return scan_number(plain);
        }
    }
}

bool LegacyReader::finish() {
    if (failed_) return false;
    skip_ws();
    // Leftover text fails, and so does a container the caller opened but did not read to its end.
    if (pos_ != text_.size() || depth_ != 0) fail();
    return !failed_;
}

}  // namespace vigilor::fuzz
