#include "platform/map_data/embedded_map.hpp"

// The bounds of the embedded file, defined by the generated embedded_map.c.
extern "C" const char vigilor_star_map[];
extern "C" const char vigilor_star_map_end[];

namespace vigilor {

std::string_view embedded_star_map() {
    return std::string_view(vigilor_star_map, static_cast<size_t>(vigilor_star_map_end - vigilor_star_map));
}

}  // namespace vigilor
