/*
 * Reads the system a character is in from one Local line, by the last colon and the name after it.
 * location_change() checks the author first, then asks the map for the name, and falls back on the
 * wormhole name pattern only when the map has none.
 */
#include "core/intel/location.hpp"

#include <algorithm>
#include <array>

#include "core/records/text.hpp"

namespace vigilor {
namespace {

// "System" in the client's languages; Latin ones are compared folded, the others as written.
constexpr auto SYSTEM_WORDS = std::to_array<std::string_view>({
    "system", "système", "systeme", "sistema", "система", "Система", "システム", "系统", "系統", "시스템",
});

}  // namespace

bool is_game_author(std::string_view author) {
    author = trim(author);
    // The length test comes first because author[3] and substr(4) rely on it.
    if (author.size() < 5 || author.substr(0, 3) != "EVE" || (author[3] != ' ' && author[3] != '-')) return false;
    const std::string word = fold_case(author.substr(4));
    for (std::string_view known : SYSTEM_WORDS)
        if (word == known) return true;
    return false;
}

bool is_wormhole_name(std::string_view name) {
    if (name == "Thera") return true;
    return name.size() == 7 && name[0] == 'J' &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<LocalSystem> location_change(std::string_view author, std::string_view text, const StarMap& map) {
    if (!is_game_author(author)) return std::nullopt;
    text = trim(text);
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // A channel's message of the day ("Channel MOTD: …") is no move, whatever it ends with.
    if (text.substr(0, colon).find("MOTD") != std::string_view::npos) return std::nullopt;
    std::string_view name = trim(text.substr(colon + 1));
    // Removed before the lookup: "Channel changed to Local : 1DQ1-A*" is looked up as "1DQ1-A".
    if (!name.empty() && name.back() == '*') name.remove_suffix(1);
    if (const SolarSystem* found = map.find(name))
        return LocalSystem{found->id, found->name, !map.has_gates(found->id)};
    // Thera gets here only if the map lacks it; otherwise it keeps the map's id.
    if (is_wormhole_name(name)) return LocalSystem{0, std::string(name), true};
    return std::nullopt;
}

}  // namespace vigilor
