#pragma once
// The names of the game's ship types as the program carries them (assets/map/ship_types.tsv);
// hand them to ShipTypeNames::parse.
#include <string_view>

namespace vigilor {

std::string_view embedded_ship_types();

}  // namespace vigilor
