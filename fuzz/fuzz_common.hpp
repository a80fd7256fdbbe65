#pragma once
// Checks shared by the fuzz targets: a reader that accepts a text must accept only JSON, and
// what it read must come back unchanged through the writer.
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vigilor::fuzz {

inline void check(bool condition) {
    if (!condition) std::abort();
}

// Finds the first number the library refuses only for its size (such as 1E765000000, which
// the grammar allows but no double holds), and where it ends; any other fault is no overflow.
struct OverflowSpotter : nlohmann::json::json_sax_t {
    std::size_t end = 0;
    std::string token;
    bool overflow = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& e) override {
        overflow = e.id == 406;
        end = position;
        token = last_token;
        return false;
    }
};

// Our readers are stricter than the library's: whatever they accept, it accepts too. The one
// exception is the size of numbers, which the grammar leaves open and the store files accept
// in values they do not use: such a number is replaced by 0 before the text is judged again.
inline void check_is_json(std::string_view text) {
    std::string judged(text);
    for (;;) {
        OverflowSpotter spotter;
        if (nlohmann::json::sax_parse(judged, &spotter)) return;
        check(spotter.overflow && spotter.end <= judged.size());
        const std::size_t start = judged.rfind(spotter.token, spotter.end);
        check(start != std::string::npos && !spotter.token.empty());
        judged.replace(start, spotter.token.size(), "0");
    }
}

template <class Parse, class Print>
void check_round_trip(std::string_view text, Parse parse, Print print) {
    const auto value = parse(text);
    if (!value) return;
    check_is_json(text);
    const auto again = parse(print(*value));
    check(again.has_value() && *again == *value);
}

}  // namespace vigilor::fuzz
