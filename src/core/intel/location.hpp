#pragma once
// The player's system from the Local channel's log: at login and at every jump the game itself
// writes "Channel changed to Local : 1DQ1-A*" (German "Chatkanal geändert zu Lokal: 1DQ1-A*",
// each language in its own words, always ending in ": <system>").
#include <optional>
#include <string>
#include <string_view>

#include "core/intel/star_map.hpp"

namespace vigilor {

// True for the game's own author in the log: "EVE" and the word for "system" in one of the
// client's languages, joined by a space or a hyphen ("EVE System", "EVE-System",
// "EVE Système", "EVE Sistema", "EVE Система", "EVE システム", "EVE 系统", "EVE 시스템").
bool is_game_author(std::string_view author);

// Where a Local line puts the character.
struct LocalSystem {
    SystemId system = 0;       // the map's system; 0 for a wormhole system the map does not know
    std::string name;          // as the map spells it, else as the line wrote it ("J123456")
    // A system without stargates (a wormhole system, Thera): no jumps are counted from it.
    bool wormhole_space = false;
    friend bool operator==(const LocalSystem&, const LocalSystem&) = default;
};

// True for the names of wormhole systems: "J" and six digits ("J123456"), and Thera.
bool is_wormhole_name(std::string_view name);

// The system a Local message moves the player to: the game's author and a text ending in
// ": NAME" (a trailing '*' dropped, no "MOTD" before the colon), NAME a system the map knows
// or a wormhole system's name (is_wormhole_name). A system the map knows without gates, or a
// wormhole name it does not know, is wormhole space. Nothing for any other message: another
// line of the game's ending in ": X" moves nobody unless X is such a name.
std::optional<LocalSystem> location_change(std::string_view author, std::string_view text, const StarMap& map);

}  // namespace vigilor
