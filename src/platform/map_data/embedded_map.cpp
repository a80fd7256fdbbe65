#include "platform/map_data/embedded_map.hpp"

#include "platform/map_data/embedded_ship_types.hpp"

// The bounds of the embedded files, defined by the generated embedded_map.c.
extern "C" const char vigilor_star_map[];
extern "C" const char vigilor_star_map_end[];
extern "C" const char vigilor_ship_types[];
extern "C" const char vigilor_ship_types_end[];

namespace vigilor {

std::string_view embedded_star_map() {
    return std::string_view(vigilor_star_map, static_cast<size_t>(vigilor_star_map_end - vigilor_star_map));
}

std::string_view embedded_ship_types() {
    return std::string_view(vigilor_ship_types, static_cast<size_t>(vigilor_ship_types_end - vigilor_ship_types));
}

}  // namespace vigilor
