#pragma once
// A killmail known by the ship of its one attacker, for the killmail cache's tests.
#include <cstdint>
#include <optional>

#include "core/lookup/killmail_cache.hpp"

namespace vigilor::testing {

inline KillMail mail(uint64_t ship) { return KillMail{{}, {KillMailAttacker{1, ship}}}; }

inline std::optional<uint64_t> ship_of(const std::optional<KillMail>& m) {
    if (!m) return std::nullopt;
    return m->attackers.at(0).ship_type_id;
}

}  // namespace vigilor::testing
