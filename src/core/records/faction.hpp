#pragma once
// Factions: the militias of faction warfare, their short codes and colours, and the names ESI
// gives them (learned once a run, never saved).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/records/colour.hpp"

namespace vigilor {

// The factions whose militias fight faction warfare.
inline constexpr uint64_t CALDARI_STATE = 500001;
inline constexpr uint64_t MINMATAR_REPUBLIC = 500002;
inline constexpr uint64_t AMARR_EMPIRE = 500003;
inline constexpr uint64_t GALLENTE_FEDERATION = 500004;
inline constexpr uint64_t ANGEL_CARTEL = 500010;
inline constexpr uint64_t GURISTAS_PIRATES = 500011;

// Each faction's colour, named by the faction it stands for.
namespace faction_colours {
inline constexpr Colour caldari{110, 170, 235};
inline constexpr Colour minmatar{215, 120, 80};
inline constexpr Colour amarr{235, 200, 95};
inline constexpr Colour gallente{95, 205, 150};
inline constexpr Colour angel{240, 110, 140};
inline constexpr Colour guristas{190, 215, 70};
inline constexpr Colour other{200, 200, 200};  // a faction without a militia of its own
}  // namespace faction_colours

// Faction id → name as ESI spells it.
using FactionNames = std::map<uint64_t, std::string>;

// The faction's short code: three letters for a militia ("CAL"); for another faction the first
// three letters of its name in capitals, "???" while the name is not known.
std::string faction_code(uint64_t faction_id, const FactionNames& names);
Colour faction_colour(uint64_t faction_id);
// The name ESI gives, or "faction 500001" while it is not known.
std::string faction_name(uint64_t faction_id, const FactionNames& names);

}  // namespace vigilor
