#pragma once
// The order of the table's rows: one column's value, ascending or descending.
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records/pilot.hpp"

namespace vigilor {

// sort_key values, one per sortable column.
enum class SortColumn : uint8_t {
    Name = 0, Efficiency = 1, Kills = 2, Losses = 3, Seen = 4, Corp = 5, Alliance = 6, Faction = 7
};

// What one pilot is ordered by under one key, read once under the pilot's read lock.
struct SortValue {
    std::string text;    // key 0: the lower-cased name
    uint64_t major = 0;  // the number compared first
    uint64_t minor = 0;  // then this one
};

SortValue sort_value(const Pilot& pilot, uint8_t key);

// a against b: less when a comes first. Any non-zero direction reverses the order.
std::strong_ordering compare_values(const SortValue& a, const SortValue& b, uint8_t key, uint8_t direction);

// The same on two handles, each read under its own lock, one after the other.
std::strong_ordering compare_pilots(const PilotHandle& a, const PilotHandle& b, uint8_t key, uint8_t direction);

// Stable sort of `pilots` (expected in name order, so ties stay in name order). Each pilot's
// value is read once, under its read lock, so the order is consistent within one call even
// while refreshes change the pilots.
void sort_pilots(std::vector<PilotHandle>& pilots, uint8_t key, uint8_t direction);

}  // namespace vigilor
