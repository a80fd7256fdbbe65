#pragma once
// The alert for an intel report close to the player: which reports set one off, when it is
// due (once the reported pilots are known, or INTEL_ALERT_WAIT after the report), and what the
// notification says. Plain values; the program shows them and plays the sound.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/intel/intel_watch.hpp"
#include "core/intel/star_map.hpp"
#include "core/records/pilot.hpp"
#include "core/records/standings.hpp"
#include "core/view/arrival_alert.hpp"

namespace vigilor {

// The notification waits this long at most for the reported pilots' tickers and danger.
inline constexpr std::chrono::seconds INTEL_ALERT_WAIT{2};
// An alert not shown this long after it was due at the latest is no news: it is dropped.
inline constexpr std::chrono::seconds INTEL_ALERT_OVERDUE{30};

// A report's alert waiting for its pilots.
struct PendingIntelAlert {
    std::uint64_t serial = 0;          // the report's entry
    AlertClock::time_point since;      // when the report was read
    bool names_answered = false;       // ESI said which of its word groups are characters
    std::vector<PilotHandle> pilots;   // the characters it names, once answered
};

// Whether a report just filed sets off an alert: a sighting (not a clear), written while the
// program ran and read soon after (not IntelEntry::read_late), not by one of the player's own
// characters, within `alert_jumps` of a character.
bool intel_alert_wanted(const IntelEntry& entry, int alert_jumps);

// A reported pilot is known for the alert: its corporation (and alliance) named and its
// statistics read at least once.
bool pilot_known_for_alert(const Pilot& pilot);

// Due once the names are answered and every pilot is known, or INTEL_ALERT_WAIT after `since`.
bool intel_alert_due(const PendingIntelAlert& alert, AlertClock::time_point now);
// Not shown within INTEL_ALERT_OVERDUE of INTEL_ALERT_WAIT after `since` (when it was due at
// the latest).
bool intel_alert_overdue(const PendingIntelAlert& alert, AlertClock::time_point now);

// The notification: title "D-W7F0 · 2 jumps from 1DQ1-A", body the lines of the pilots neither
// blue nor hidden as ignored (alert_lines) and the reporter's line. None when the report names
// pilots and every one of them is blue or ignored, as the Local's alert leaves them out.
std::optional<AlertMessage> intel_alert_message(const PendingIntelAlert& alert, const IntelEntry& entry,
                                                const StarMap& map, const Standings& standings, bool show_ignored);

// "2 jumps from 1DQ1-A", "1 jump from 1DQ1-A", "in your system".
std::string distance_words(const Distance& distance, const StarMap& map);

}  // namespace vigilor
