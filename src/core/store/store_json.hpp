#pragma once
// Value forms shared by the store file readers and writers.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/json_pull.hpp"
#include "core/store/json_write.hpp"
#include "core/records/standings.hpp"

namespace vigilor::store_json {

// A (level, visibility) pair: a two-element array of stored names, level first.
std::optional<StandingValue> read_pair(json::Reader& r);
void write_pair(json::Writer& w, StandingValue value);

// An unsigned number that must fit `max`; fails the reader otherwise.
std::optional<uint64_t> read_bounded(json::Reader& r, uint64_t max);


// Walks the members of an object with a fixed set of known keys: unknown keys are skipped,
// any key given twice fails the reader. `field(index)` reads the value of known key `index`.
// Returns the tracker so the caller can check its required keys.
template <size_t N, class ReadField>
json::KeyTracker read_members(json::Reader& r, const std::array<std::string_view, N>& names, ReadField field) {
    json::KeyTracker seen;
    std::string_view key;
    int hint = 0;
    if (!r.begin_object()) return seen;
    while (r.next_member(key)) {
        const int index = json::find_key(key, names.data(), static_cast<int>(N), hint);
        if (index < 0) {
            if (!seen.mark_unknown(key)) r.fail();
            r.skip_value();
        } else if (!seen.mark(static_cast<unsigned>(index))) {
            r.fail();
        } else {
            field(index);
            hint = index + 1;
        }
        if (r.failed()) break;
    }
    return seen;
}

}  // namespace vigilor::store_json
