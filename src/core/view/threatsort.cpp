/*
 * Sorts pilots by one column in two steps: sort_value reduces a pilot to a small value, and
 * compare_values orders two such values. Both steps need the same key, because it decides whether
 * the text or the two numbers are filled and compared. Pilots are locked only while their value is
 * read, not while values are compared.
 */
#include "core/view/threatsort.hpp"

#include <algorithm>
#include <numeric>

#include "core/records/unicode_text.hpp"

namespace vigilor {

SortValue sort_value(const Pilot& pilot, uint8_t key) {
    SortValue v;
    switch (static_cast<SortColumn>(key)) {
        case SortColumn::Name: v.text = lower_case(pilot.name); break;
        // A missing ratio counts as 0 and ties with a real 0, unlike missing kills.
        case SortColumn::Efficiency: v.major = pilot.danger_ratio.value_or(0); break;
        case SortColumn::Kills:
            // Absent sorts below every count, 0 included.
            v.major = pilot.kills ? 1 : 0;
            // No count gives (0, 0), 0 kills (1, 0) and 5 kills (1, 5), which is their ascending
            // order.
            v.minor = pilot.kills.value_or(0);
            break;
        case SortColumn::Losses: v.major = pilot.losses.value_or(0); break;
        case SortColumn::Seen: {
            const Timestamp seen = pilot.last_seen_old.value_or(pilot.last_seen);
            v.major = seen.secs;
            v.minor = seen.nanos;
            break;
        }
        case SortColumn::Corp: v.major = pilot.corp_id; break;
        case SortColumn::Alliance: v.major = pilot.alliance_id; break;
        case SortColumn::Faction: v.major = pilot.faction_id.value_or(0); break;  // militias apart, none first
        default: break;  // no such column: everything ties and name order stays
    }
    return v;
}

std::strong_ordering compare_values(const SortValue& a, const SortValue& b, uint8_t key, uint8_t direction) {
    std::strong_ordering base = std::strong_ordering::equal;
    if (key == static_cast<uint8_t>(SortColumn::Name)) {
        // std::string compares bytes as unsigned char; a prefix comes first.
        const int c = a.text.compare(b.text);
        base = c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    } else {
        base = a.major != b.major ? a.major <=> b.major : a.minor <=> b.minor;
    }
    if (direction == 0) return base;
    // Swapping the sides turns less into greater and leaves equal alone, so ties keep their
    // incoming order when descending too.
    return 0 <=> base;
}

std::strong_ordering compare_pilots(const PilotHandle& a, const PilotHandle& b, uint8_t key, uint8_t direction) {
    // The read guard is a temporary that ends with the statement, so this call never holds both
    // locks at once.
    const SortValue va = sort_value(*a->read(), key);
    const SortValue vb = sort_value(*b->read(), key);
    return compare_values(va, vb, key, direction);
}

void sort_pilots(std::vector<PilotHandle>& pilots, uint8_t key, uint8_t direction) {
    if (pilots.size() < 2) return;
    std::vector<SortValue> values;
    values.reserve(pilots.size());
    for (const PilotHandle& p : pilots) values.push_back(sort_value(*p->read(), key));
    std::vector<size_t> order(pilots.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Indices are sorted against the values read above. Comparing live pilots could change an
    // answer midway, which std::stable_sort does not allow.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return compare_values(values[x], values[y], key, direction) < 0;
    });
    std::vector<PilotHandle> sorted;
    sorted.reserve(pilots.size());
    // Each index occurs once in order, so no handle is moved from twice.
    for (size_t i : order) sorted.push_back(std::move(pilots[i]));
    pilots = std::move(sorted);
}

}  // namespace vigilor
