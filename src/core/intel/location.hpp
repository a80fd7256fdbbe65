#pragma once
// The player's system from the Local channel's log: at login and at every jump the game itself
// writes "Channel changed to Local : 1DQ1-A*" (German "Chatkanal geändert zu Lokal: 1DQ1-A*",
// each language in its own words, always ending in ": <system>").
#include <optional>
#include <string_view>

#include "core/intel/star_map.hpp"

namespace vigilor {

// True for the game's own author in the log: "EVE" and the word for "system" in one of the
// client's languages, joined by a space or a hyphen ("EVE System", "EVE-System",
// "EVE Système", "EVE Sistema", "EVE Система", "EVE システム", "EVE 系统", "EVE 시스템").
bool is_game_author(std::string_view author);

// The system a Local message moves the player to: the game's author and a text ending in
// ": NAME" with NAME a known system (a trailing '*' dropped). Nothing for any other message.
std::optional<SystemId> location_change(std::string_view author, std::string_view text, const StarMap& map);

}  // namespace vigilor
