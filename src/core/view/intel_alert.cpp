/*
 * Decides whether an intel report sets off a notification, when that is due or too old, and what
 * it says. The time checks compare the alert's `since` with a `now` passed in, so the functions
 * keep no state between calls. The message joins the report's entry with the lines of the pilots
 * it names.
 */
#include "core/view/intel_alert.hpp"

#include <algorithm>

namespace vigilor {

// A report without a distance sets off nothing; testing that first also guards the dereference.
bool intel_alert_wanted(const IntelEntry& entry, int alert_jumps) {
    return entry.kind == ReportKind::Sighting && !entry.before_start && !entry.read_late && !entry.by_own_character &&
           entry.distance_when_read && entry.distance_when_read->jumps <= alert_jumps;
}

bool pilot_known_for_alert(const Pilot& pilot) {
    return affiliation_named(pilot) && (pilot.danger_ratio.has_value() || pilot.syncd);
}

bool intel_alert_due(const PendingIntelAlert& alert, AlertClock::time_point now) {
    if (now - alert.since >= INTEL_ALERT_WAIT) return true;
    // With the names answered and no pilots listed, all_of is true and the alert is due at once.
    return alert.names_answered && std::all_of(alert.pilots.begin(), alert.pilots.end(), [](const PilotHandle& p) {
               return pilot_known_for_alert(p->snapshot());
           });
}

// With the present constants, true once more than 2 + 30 = 32 seconds have passed.
bool intel_alert_overdue(const PendingIntelAlert& alert, AlertClock::time_point now) {
    return now - alert.since > INTEL_ALERT_WAIT + INTEL_ALERT_OVERDUE;
}

std::string distance_words(const Distance& distance, const StarMap& map) {
    if (distance.jumps == 0) return "in your system";
    const SolarSystem* from = map.find(distance.from);
    std::string words = std::to_string(distance.jumps);
    words += distance.jumps == 1 ? " jump from " : " jumps from ";
    words += from ? std::string_view(from->name) : std::string_view("?");
    return words;
}

std::optional<AlertMessage> intel_alert_message(const PendingIntelAlert& alert, const IntelEntry& entry,
                                                const StarMap& map, const Standings& standings, bool show_ignored) {
    const auto lines =
        alert_lines(alert.pilots, standings, show_ignored, [](const Pilot& pilot) { return !is_blue(pilot); });
    // A report naming no pilots passes, and its body is just the reporter's line.
    if (!alert.pilots.empty() && lines.empty()) return std::nullopt;  // every one blue or ignored
    const SolarSystem* system = map.find(entry.system);
    AlertMessage message;
    message.title = system ? system->name : std::string("?");
    message.title += " · ";
    message.title += distance_words(entry.distance_when_read.value_or(Distance{}), map);
    message.body = alert_lines_text(lines);
    if (!message.body.empty()) message.body += '\n';
    message.body += entry.reporter;
    message.body += " > ";
    message.body += entry.text;
    return message;
}

}  // namespace vigilor
