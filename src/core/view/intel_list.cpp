/*
 * Turns intel reports into rows of ready text and colours, and the characters' places into one
 * line. intel_rows walks the watch's entries and passes each to the small formatters above it;
 * nothing is kept between calls. Ages are measured against the caller's `now`, so a row's age text
 * and colour agree. An unknown system or distance becomes a placeholder, and the row is still
 * made.
 */
#include "core/view/intel_list.hpp"

#include <algorithm>

#include "core/view/cells.hpp"

namespace vigilor {
namespace {

constexpr Colour SIGHTING_RED{255, 64, 64};
constexpr Colour FADED_GREY{150, 150, 150};
constexpr Colour CLEAR_GREEN{90, 220, 90};

uint8_t mix(uint8_t from, uint8_t to, double t) {
    // The difference is taken as int, so fading downward works; adding 0.5 rounds the cast. With t
    // at 0.5, 255 to 150 gives 202.5 + 0.5 = 203. `t` must be within 0 to 1 or the result may
    // leave the byte's range.
    return static_cast<uint8_t>(from + (to - from) * t + 0.5);
}

std::string system_text(const IntelEntry& entry, const StarMap& map) {
    const SolarSystem* system = map.find(entry.system);
    std::string text = system ? system->name : "?";
    // The gate is named only when it differs from the system itself and the map knows it;
    // otherwise the system stands alone.
    if (entry.gate && *entry.gate != entry.system)
        if (const SolarSystem* gate = map.find(*entry.gate)) {
            text += " (";
            text += gate->name;
            text += " gate)";
        }
    return text;
}

std::string jumps_text(const std::optional<Distance>& distance) {
    if (!distance) return std::string(1, '?');
    if (distance->jumps == 0) return std::string("here");
    return std::to_string(distance->jumps).append(" j");
}

IntelPilotCell pilot_cell(const PilotHandle& handle) {
    const Pilot pilot = handle->snapshot();
    return {pilot.name, row_values(pilot).colour, pilot.alliance_ticker ? pilot.alliance_ticker : pilot.corp_ticker,
            pilot_link(pilot)};
}

}  // namespace

Colour report_colour(ReportKind kind, GameClock::duration age) {
    if (kind == ReportKind::Clear) return CLEAR_GREEN;
    // Dividing two durations gives a plain ratio: 7.5 of the 15 minutes is 0.5, hence (203, 107,
    // 107). The clamp keeps a report from ahead of `now` fully red and an old one fully grey.
    const double t = std::clamp(std::chrono::duration<double>(age) / SIGHTING_FADE, 0.0, 1.0);
    return {mix(SIGHTING_RED.r, FADED_GREY.r, t), mix(SIGHTING_RED.g, FADED_GREY.g, t),
            mix(SIGHTING_RED.b, FADED_GREY.b, t)};
}

std::string report_age_text(GameClock::duration age) {
    const auto seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(age).count());
    if (seconds < 60) return std::to_string(seconds).append(" s");
    if (seconds < 3600) return std::to_string(seconds / 60).append(" min");
    return std::to_string(seconds / 3600).append(" h");
}

std::vector<IntelRow> intel_rows(const IntelWatch& watch, const std::map<std::uint64_t, std::vector<PilotHandle>>& pilots,
                                 const StarMap& map, GameClock::time_point now, int alert_jumps, std::size_t limit,
                                 std::optional<SystemId> only) {
    std::vector<IntelRow> rows;
    for (const IntelEntry& entry : watch.entries()) {
        // Counts rows already made, not entries read, so with `only` set the skipped systems do
        // not use up the limit.
        if (rows.size() >= limit) break;
        if (only && entry.system != *only) continue;
        IntelRow row;
        row.serial = entry.serial;
        row.system = system_text(entry, map);
        row.jumps = jumps_text(entry.distance);
        row.age = report_age_text(now - entry.time);
        row.colour = report_colour(entry.kind, now - entry.time);
        // With an alert distance of 5, 10 jumps stays bright and 11 is dimmed; an unknown distance
        // is never dimmed.
        row.dimmed = entry.distance && entry.distance->jumps > 2 * alert_jumps;
        if (const auto it = pilots.find(entry.serial); it != pilots.end())
            for (const PilotHandle& pilot : it->second) row.pilots.push_back(pilot_cell(pilot));
        row.text = entry.text;
        row.tooltip = entry.reporter;
        row.tooltip.append(" > ").append(entry.text).append("\n").append(entry.channel);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string places_text(const IntelWatch& watch, const StarMap& map) {
    std::string text;
    for (const CharacterPlace& place : watch.places()) {
        if (place.logged_off) continue;
        const SolarSystem* system = map.find(place.system);
        // Tests the text and not the position, so skipped characters leave no stray gap at the
        // front.
        if (!text.empty()) text += "   ";
        text.append(place.name).append(": ").append(system ? system->name : place.system_name);
        if (place.wormhole_space) text.append(", ").append(IN_WORMHOLE_SPACE);
    }
    return text;
}

}  // namespace vigilor
