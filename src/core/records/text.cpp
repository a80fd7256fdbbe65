/*
 * Trims ASCII white space by narrowing the view, so the result points into the caller's buffer and
 * copies nothing.
 */
#include "core/records/text.hpp"

namespace vigilor {

std::string_view trim(std::string_view text) {
    constexpr std::string_view WHITE = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(WHITE);
    if (first == std::string_view::npos) return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(WHITE) - first + 1);
}

}  // namespace vigilor
