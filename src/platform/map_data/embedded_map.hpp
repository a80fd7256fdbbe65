#pragma once
// The star map's text as the program carries it (assets/map/systems.tsv); hand it to
// StarMap::parse.
#include <string_view>

namespace vigilor {

std::string_view embedded_star_map();

}  // namespace vigilor
