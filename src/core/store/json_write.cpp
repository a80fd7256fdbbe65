/*
 * Turns a series of calls into JSON text at the end of the caller's string. Keys and values first
 * pass through before_value, which puts the comma, line break and indent in front of them. It
 * works from a stack with one count per open container: a begin call pushes 0, before_value raises
 * the top, and the matching end call pops it. A flag set by key lets the next value follow the
 * colon directly. Begin and end calls must pair up, since an end call reads the top of the stack
 * unchecked.
 */
#include "core/store/json_write.hpp"

#include <charconv>
#include <cmath>

#include "core/store/json_pull.hpp"

namespace vigilor::json {

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    out += '"';
    size_t i = 0;
    while (i < n) {
        // A run of plain ASCII is copied with one append; the loop below slows down just for bytes
        // that need a decision.
        size_t run = i;
        while (run < n && s[run] >= 0x20 && s[run] < 0x80 && s[run] != '"' && s[run] != '\\') ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i >= n) break;
        const unsigned char c = s[i];
        if (c >= 0x80) {
            const size_t len = utf8_sequence_length(s + i, n - i);
            // Length 0 marks a malformed byte: one U+FFFD replaces it and the scan resumes at the
            // very next byte.
            if (len == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(text.data() + i, len);
                i += len;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 0xF];
        }
        ++i;
    }
    out += '"';
}

void Writer::newline_indent(size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void Writer::before_value() {
    // The key has already placed the comma and been counted, so its value adds neither.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) out_ += ',';
    if (pretty_) newline_indent(counts_.size());
}

void Writer::key(std::string_view k) {
    before_value();
    append_quoted(out_, k);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
}

void Writer::begin_object() {
    before_value();
    out_ += '{';
    counts_.push_back(0);
}

void Writer::begin_array() {
    before_value();
    out_ += '[';
    counts_.push_back(0);
}

void Writer::end_object() {
    const uint32_t count = counts_.back();
    // Popping first puts the bracket at the parent's indent: with two containers open, the inner
    // one closes after two spaces.
    counts_.pop_back();
    if (pretty_ && count > 0) newline_indent(counts_.size());
    out_ += '}';
}

void Writer::end_array() {
    const uint32_t count = counts_.back();
    counts_.pop_back();
    if (pretty_ && count > 0) newline_indent(counts_.size());
    out_ += ']';
}

void Writer::string(std::string_view s) {
    before_value();
    append_quoted(out_, s);
}

void Writer::u64(uint64_t n) {
    before_value();
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, res.ptr);
}

void Writer::f64(double d) {
    // Tested ahead of before_value because null() calls it too; the other order would count the
    // value twice.
    if (!std::isfinite(d)) return null();
    before_value();
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    out_.append(buf, res.ptr);
}

void Writer::boolean(bool b) {
    before_value();
    out_ += b ? "true" : "false";
}

void Writer::null() {
    before_value();
    out_ += "null";
}

}  // namespace vigilor::json
