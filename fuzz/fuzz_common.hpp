#pragma once
// Checks shared by the fuzz targets: a reader that accepts a text must accept only JSON, and
// what it read must come back unchanged through the writer.
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vigilor::fuzz {

inline void check(bool condition) {
    if (!condition) std::abort();
}

// Our readers are stricter than the library's: whatever they accept, it accepts too.
inline void check_is_json(std::string_view text) {
    check(nlohmann::json::accept(text.begin(), text.end()));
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
