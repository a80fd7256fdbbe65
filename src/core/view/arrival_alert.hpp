#pragma once
// The alert after a paste that marks arrivals: which arrived pilots it is about, when it is
// due, and the notification's text. Plain values; the program shows them and plays the sound.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/paste/arrivals.hpp"
#include "core/records/configuration.hpp"
#include "core/records/pilot.hpp"
#include "core/records/standings.hpp"

namespace vigilor {

using AlertClock = std::chrono::steady_clock;

// A new pilot's corporation and alliance standings apply only once its affiliation is in:
// the alert waits for that, but no longer than this after the paste.
inline constexpr std::chrono::seconds ALERT_WAIT{5};
// The notification names at most this many pilots, then "+N more".
inline constexpr std::size_t ALERT_NAMES = 5;

// An alert waiting for the affiliations of the pilots who arrived.
struct PendingAlert {
    std::vector<PilotHandle> arrived;  // in name order
    AlertClock::time_point since;      // the paste that first held one of them
    // The first paste after a character moved: every pilot of that system's Local, named.
    std::optional<std::string> in_system;
};

// What the notification says.
struct AlertMessage {
    std::string title;  // "3 hostiles arrived", "3 hostiles in 1DQ1-A"
    std::string body;   // one line per pilot, most dangerous first, then "+N more"
    bool operator==(const AlertMessage&) const = default;
};

// Whether a standing that applies to the pilot (personal, corporation, alliance) is Good or
// Excellent.
bool is_blue(const Pilot& pilot);

// Whether the standings that apply to the pilot make it a threat: a Terrible or Bad one for
// Hostile; not blue (is_blue) for NotBlue.
bool is_threat(const Pilot& pilot, AlertOn alert_on);

// One pilot's line in an alert: "Arden Voss [HC] 87%" (the alliance's ticker, else the
// corporation's; the danger when known).
struct AlertLine {
    std::string text;
    std::optional<uint8_t> danger;
};

// The lines of the pilots an alert is about: the standings are brought into each pilot first
// (write lock, one pilot at a time); pilots hidden as ignored and those `wanted` refuses are
// left out. The most dangerous first, unknown danger last, otherwise in the given order.
std::vector<AlertLine> alert_lines(const std::vector<PilotHandle>& pilots, const Standings& standings,
                                   bool show_ignored, const std::function<bool(const Pilot&)>& wanted);

// The lines one under the other, ALERT_NAMES at most, then "+N more".
std::string alert_lines_text(const std::vector<AlertLine>& lines);

// After an accepted paste (its arrivals noted in `memory`): the alert to wait for, or none when
// alerts are off or nobody arrived. An alert still waiting from an earlier paste is folded in:
// its pilots still on the board stay in it, and it keeps its earlier start.
std::optional<PendingAlert> alert_after_paste(std::optional<PendingAlert> waiting, const PasteMemory& memory,
                                              const PilotMap& board, AlertOn alert_on, AlertClock::time_point now);

// The first paste after a character moved to `system`: a new Local, whose every pilot the
// alert is about (any alert still waiting was about the Local left behind). None when alerts
// are off or the board is empty.
std::optional<PendingAlert> alert_for_new_local(const PilotMap& board, AlertOn alert_on, std::string system,
                                                AlertClock::time_point now);

// Whether an arrival's affiliation is settled for the alert; the caller knows the lookups'
// answers (see affiliation_named).
using AffiliationSettled = std::function<bool(const Pilot&)>;
// Due when every arrival's affiliation is `settled`, or ALERT_WAIT after its start. Each
// arrival is read once, and `settled` is given a copy (no pilot is locked while it runs).
bool alert_due(const PendingAlert& alert, AlertClock::time_point now, const AffiliationSettled& settled);

// The message about the threats among the arrivals, or none when there is none. The
// corporation and alliance standings are brought into each pilot first (write lock, one pilot
// at a time); pilots hidden as ignored are left out.
std::optional<AlertMessage> alert_message(const PendingAlert& alert, const Standings& standings, AlertOn alert_on,
                                          bool show_ignored);

// The names the standings are keyed by are in: the pilot has an id, its corporation's name
// and, when it has an alliance, the alliance's name.
bool affiliation_named(const Pilot& pilot);

// Once the waiting alert is due (every arrival `settled`, or ALERT_WAIT passed): its message,
// or none when no arrival is a threat by the configuration's `alert_on`; the alert is dropped
// either way. Before that: none, and the alert keeps waiting.
std::optional<AlertMessage> take_due_alert(std::optional<PendingAlert>& pending, AlertClock::time_point now,
                                           const AffiliationSettled& settled, const Standings& standings,
                                           const Configuration& configuration);

}  // namespace vigilor
