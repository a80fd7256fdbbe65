#include "core/intel/location.hpp"

#include <array>

namespace vigilor {
namespace {

// "System" in the client's languages; Latin ones are compared folded, the others as written.
constexpr auto SYSTEM_WORDS = std::to_array<std::string_view>({
    "system", "système", "systeme", "sistema", "система", "Система", "システム", "系统", "系統", "시스템",
});

std::string_view trim(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

}  // namespace

bool is_game_author(std::string_view author) {
    author = trim(author);
    if (author.size() < 5 || author.substr(0, 3) != "EVE" || (author[3] != ' ' && author[3] != '-')) return false;
    const std::string word = fold_case(author.substr(4));
    for (std::string_view known : SYSTEM_WORDS)
        if (word == known) return true;
    return false;
}

std::optional<SystemId> location_change(std::string_view author, std::string_view text, const StarMap& map) {
    if (!is_game_author(author)) return std::nullopt;
    text = trim(text);
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view name = trim(text.substr(colon + 1));
    if (!name.empty() && name.back() == '*') name.remove_suffix(1);
    const SolarSystem* found = map.find(name);
    if (!found) return std::nullopt;
    return found->id;
}

}  // namespace vigilor
