#pragma once
// The intel list's view-model: the latest reports, newest first, as the panel draws them.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/intel/intel_watch.hpp"
#include "core/intel/star_map.hpp"
#include "core/records/colour.hpp"
#include "core/records/pilot.hpp"

namespace vigilor {

// The panel's lines while there is nothing to list.
inline constexpr std::string_view INTEL_NO_PLACE =
    "Where you are is not known yet: it is read from Local when you jump or log in";
inline constexpr std::string_view INTEL_NO_REPORTS = "No recent intel reports";

// A sighting's colour fades from red to grey over this long; a clear stays green.
inline constexpr std::chrono::minutes SIGHTING_FADE{15};

struct IntelPilotCell {
    std::string name;
    Colour colour;                      // the table's colour for the pilot
    std::optional<std::string> ticker;  // the alliance's, else the corporation's
    std::optional<std::string> link;    // the pilot's zKillboard page
};

struct IntelRow {
    std::uint64_t serial = 0;
    std::string system;     // "D-W7F0", "D-W7F0 (1DQ1-A gate)"
    std::string jumps;      // "2 j", "here", "?" while no character's system is known
    std::string age;        // "45 s", "3 min", "1 h"
    Colour colour;          // of the system and the age: the report's age, or a clear's green
    bool dimmed = false;    // farther than twice the alert distance
    std::vector<IntelPilotCell> pilots;
    std::string text;       // what the reporter wrote
    std::string tooltip;    // "Reporter > text" and the channel
};

// The reports of `watch` newest first (at most `limit`; with `only`, those of that system), at
// `now`; `pilots` are the characters each report names (by serial), once ESI confirmed them.
std::vector<IntelRow> intel_rows(const IntelWatch& watch, const std::map<std::uint64_t, std::vector<PilotHandle>>& pilots,
                                 const StarMap& map, GameClock::time_point now, int alert_jumps, std::size_t limit,
                                 std::optional<SystemId> only = std::nullopt);

// Red to grey by the age of a sighting, green for a clear.
Colour report_colour(ReportKind kind, GameClock::duration age);
// "45 s", "3 min", "1 h" (cut down to the unit); a time ahead of now reads "0 s".
std::string report_age_text(GameClock::duration age);
// Said of a character in a system without gates.
inline constexpr std::string_view IN_WORMHOLE_SPACE = "in wormhole space";

// "Mark Ashford: 1DQ1-A   Kel Marrow: J123456, in wormhole space": where each character
// logged in is.
std::string places_text(const IntelWatch& watch, const StarMap& map);

}  // namespace vigilor
