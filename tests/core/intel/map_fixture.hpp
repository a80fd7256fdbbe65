#pragma once
// The star map the program carries, read once for all of the intel tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/intel/star_map.hpp"
#include "platform/map_data/embedded_map.hpp"

namespace vigilor {

inline const StarMap& game_map() {
    static const StarMap map = [] {
        auto parsed = StarMap::parse(embedded_star_map());
        if (!parsed) {
            std::fprintf(stderr, "the embedded star map: %s\n", parsed.error().c_str());
            std::abort();
        }
        return std::move(parsed).value();
    }();
    return map;
}

inline SystemId id_of(std::string_view name) {
    const SolarSystem* found = game_map().find(name);
    EXPECT_NE(found, nullptr) << name;
    return found ? found->id : 0;
}

}  // namespace vigilor
