/*
 * Supplies what the map draws: a light for each system with recent reports, security text and
 * colour, the system to centre on, and the computed layout. map_lights depends on the entries
 * coming newest first. MapFollow shares its chosen character and its pin between calls: follow and
 * pin set them, and centre reads them and drops a pin that has run out. MapLayoutCache keeps the
 * last layout until its key changes.
 */
#include "core/view/map_view.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include "core/view/intel_list.hpp"

namespace vigilor {
namespace {

// The game's colours for security 0.0 (and below) to 1.0, a tenth apart.
constexpr std::array<Colour, 11> SECURITY_COLOURS = {{
    {0xF0, 0x00, 0x00}, {0xD7, 0x30, 0x00}, {0xF0, 0x48, 0x00}, {0xF0, 0x60, 0x00}, {0xD7, 0x77, 0x00},
    {0xEF, 0xEF, 0x00}, {0x8F, 0xEF, 0x2F}, {0x00, 0xF0, 0x00}, {0x00, 0xEF, 0x47}, {0x48, 0xF0, 0xC0},
    {0x2F, 0xEF, 0xEF},
}};

// Tenths as the game rounds them.
int security_tenths(double security) {
    // Keeps barely positive security from showing as zero: 0.03 gives 1, where rounding alone
    // would give 0.
    if (security > 0.0 && security < 0.05) return 1;
    return static_cast<int>(std::lround(security * 10.0));
}

}  // namespace

std::unordered_map<SystemId, SystemLight> map_lights(const IntelWatch& watch,
                                                     const std::map<std::uint64_t, std::vector<PilotHandle>>& pilots,
                                                     GameClock::time_point now) {
    std::unordered_map<SystemId, SystemLight> lights;
    std::set<SystemId> decided;  // the newest report of the system was seen
    std::set<SystemId> closed;   // a clear was met: older sightings no longer count
    std::map<SystemId, std::set<const void*>> counted;
    for (const IntelEntry& entry : watch.entries()) {  // newest first
        const SystemId system = entry.system;
        const auto age = now - entry.time;
        // True only for a system's first entry, its newest, which alone decides the fill. Take a
        // sighting of A and B, an older one of B, then a clear, then C: the fill is the first
        // sighting's, two pilots count, and C is left out.
        if (decided.insert(system).second) {
            // When the newest report is an old clear, the system gets no light at all and its
            // earlier sightings stay out.
            if (entry.kind == ReportKind::Clear && age > CLEAR_SHOWN) {
                closed.insert(system);
                continue;
            }
            lights[system].fill = report_colour(entry.kind, age);
        }
        if (closed.contains(system)) continue;
        if (entry.kind == ReportKind::Clear) {
            closed.insert(system);
            continue;
        }
        if (const auto it = pilots.find(entry.serial); it != pilots.end())
            for (const PilotHandle& pilot : it->second)
                if (counted[system].insert(pilot.get()).second) ++lights[system].pilots;
    }
    return lights;
}

std::string system_security_text(double security) {
    const int tenths = security_tenths(security);
    char text[16];
    // The sign is written apart because integer division loses it: -4 / 10 is 0, yet the text must
    // read "-0.4".
    std::snprintf(text, sizeof text, "%s%d.%d", tenths < 0 ? "-" : "", std::abs(tenths) / 10, std::abs(tenths) % 10);
    return text;
}

Colour system_security_colour(double security) {
    return SECURITY_COLOURS[static_cast<std::size_t>(std::clamp(security_tenths(security), 0, 10))];
}

const CharacterPlace* MapFollow::followed(const IntelWatch& watch) const {
    const CharacterPlace* latest = nullptr;  // of those in a system the map knows, else of all
    for (const CharacterPlace& place : watch.places()) {
        if (place.logged_off) continue;
        if (chosen_ && place.name == *chosen_) return &place;
        const bool known = place.system != 0;
        const bool latest_known = latest && latest->system != 0;
        // A known system beats an unknown one however recent; between equals the later move wins.
        // This choice also serves when the chosen character is logged off or absent.
        if (!latest || (known && !latest_known) || (known == latest_known && place.moved_at > latest->moved_at))
            latest = &place;
    }
    return latest;
}

std::optional<SystemId> MapFollow::centre(const IntelWatch& watch) {
    const CharacterPlace* place = followed(watch);
    const std::optional<SystemId> here =
        place && place->system != 0 ? std::optional(place->system) : std::nullopt;
    // The pin holds while the followed character's system equals the one noted in pin. Losing that
    // system, as on logging off, ends it as well.
    if (pinned_ && here != pinned_from_) pinned_.reset();  // the character jumped: follow it again
    return pinned_ ? pinned_ : here;
}

void MapFollow::follow(std::string character) {
    chosen_ = std::move(character);
    pinned_.reset();
}

void MapFollow::pin(SystemId system, const IntelWatch& watch) {
    const CharacterPlace* place = followed(watch);
    pinned_ = system;
    // With no known system this stays empty, and the pin then lasts until one becomes known.
    pinned_from_ = place && place->system != 0 ? std::optional(place->system) : std::nullopt;
}

const MapLayout& MapLayoutCache::get(const StarMap& map, SystemId centre, int jumps, float label_key,
                                     const LabelWidth& width) {
    const auto key = std::tuple{centre, jumps, label_key};
    // `map` and `width` are not compared, so `label_key` has to change whenever names measure
    // differently. A miss overwrites the layout that earlier returned references point to.
    if (key_ != key) {
        layout_ = lay_out_map(map, centre, jumps, width);
        key_ = key;
        ++computed_;
    }
    return layout_;
}

}  // namespace vigilor
