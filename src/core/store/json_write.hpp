#pragma once
// A JSON writer that appends to a string, in one of the two forms the data files use:
// compact (no white space at all) or pretty with a two-space indent, one member or element
// per line, `"key": value`, and `{}` / `[]` for empty containers.
//
// Strings are escaped by the JSON rules: `"` and `\`, the named escapes \b \f \n \r \t, other
// control characters as \u00xx; everything else, UTF-8 included, is written as it is. Bytes
// that are not well-formed UTF-8 are written as U+FFFD so the output always reads back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vigilor::json {

class Writer {
public:
    enum class Style { Compact, Pretty };

    Writer(std::string& out, Style style) : out_(out), pretty_(style == Style::Pretty) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view k);

    void string(std::string_view s);
    void u64(uint64_t n);
    // The shortest text that reads back as the same double ("-2.35", "5"); a value that is not
    // finite has no JSON form and is written as null.
    void f64(double d);
    void boolean(bool b);
    void null();

private:
    void before_value();
    void newline_indent(size_t depth);

    std::string& out_;
    bool pretty_;
    bool after_key_ = false;
    std::vector<uint32_t> counts_;  // members or elements written per open container
};

// Appends `s` as a quoted, escaped JSON string.
void append_quoted(std::string& out, std::string_view s);

}  // namespace vigilor::json
