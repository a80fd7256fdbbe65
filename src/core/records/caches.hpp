#pragma once
// The three id-to-name caches shared between the board and the refreshes.
#include <cstdint>
#include <map>
#include <string>

#include "core/records/locked.hpp"

namespace vigilor {

// The two kinds of group a pilot belongs to.
enum class Group { Corporation, Alliance };

struct TickerName {
    std::string ticker;
    std::string name;
    bool operator==(const TickerName&) const = default;
};

using ShipMap = std::map<uint64_t, std::string>;
using CorporationMap = std::map<uint64_t, TickerName>;
using AllianceMap = std::map<uint64_t, TickerName>;

using SharedShipMap = Shared<ShipMap>;
using SharedCorporationMap = Shared<CorporationMap>;
using SharedAllianceMap = Shared<AllianceMap>;

}  // namespace vigilor
