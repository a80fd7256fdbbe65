#pragma once
// Value forms shared by the store file readers and writers.
#include <optional>
#include <string>

#include "json_pull.hpp"
#include "json_write.hpp"
#include "standings.hpp"

namespace vigilor::store_json {

// A (level, visibility) pair: a two-element array of stored names, level first.
std::optional<StandingValue> read_pair(json::Reader& r);
void write_pair(json::Writer& w, StandingValue value);

// An unsigned number that must fit `max`; fails the reader otherwise.
std::optional<uint64_t> read_bounded(json::Reader& r, uint64_t max);

}  // namespace vigilor::store_json
