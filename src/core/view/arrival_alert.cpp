/*
 * Decides which pilots on the board call for an alert, when it is ready and what it says.
 * alert_after_paste or alert_for_new_local collects pilots into a PendingAlert; take_due_alert
 * holds it until alert_due agrees, then has alert_message build the text and clears the slot.
 * Standings are judged only in that last step, so a pending alert can end without a message.
 */
#include "core/view/arrival_alert.hpp"

#include <algorithm>

#include "core/view/cells.hpp"

namespace vigilor {
namespace {

bool hostile_level(StandingLevel level) { return level == StandingLevel::Terrible || level == StandingLevel::Bad; }
bool blue_level(StandingLevel level) { return level == StandingLevel::LightBlue || level == StandingLevel::DarkBlue; }

// Gives "1 hostile arrived" without a system, or "3 non-blues in " followed by the system's name.
std::string title(std::size_t count, AlertOn alert_on, const std::optional<std::string>& in_system) {
    const char* noun = alert_on == AlertOn::NotBlue ? "non-blue" : "hostile";
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s") +
           (in_system ? " in " + *in_system : std::string(" arrived"));
}

}  // namespace

// One blue standing of any kind is enough. A pilot with no standing at all is not blue, and so is
// a threat under NotBlue.
bool is_blue(const Pilot& pilot) {
    const StandingsSummary summary = read_standings(pilot);
    return std::any_of(ALL_KINDS.begin(), ALL_KINDS.end(),
                       [&](StandingKind kind) { return summary[kind] && blue_level(summary[kind]->level); });
}

// The two settings can disagree on mixed standings: a pilot with a Bad corporation and a LightBlue
// alliance is a threat under Hostile but not under NotBlue.
bool is_threat(const Pilot& pilot, AlertOn alert_on) {
    switch (alert_on) {
        case AlertOn::Off: return false;
        case AlertOn::Hostile: {
            const StandingsSummary summary = read_standings(pilot);
            return std::any_of(ALL_KINDS.begin(), ALL_KINDS.end(),
                               [&](StandingKind kind) { return summary[kind] && hostile_level(summary[kind]->level); });
        }
        case AlertOn::NotBlue: return !is_blue(pilot);
    }
    return false;
}

std::vector<AlertLine> alert_lines(const std::vector<PilotHandle>& pilots, const Standings& standings,
                                   bool show_ignored, const std::function<bool(const Pilot&)>& wanted) {
    std::vector<AlertLine> lines;
    for (const PilotHandle& pilot : pilots) {
        auto p = pilot->write();
        // Must come before the filter below, since is_threat reads the standings from the pilot
        // itself. The sync changes the pilot, hence the write access above.
        sync_pilot_standings(standings, *p);
        if (is_hidden(*p, show_ignored) || !wanted(*p)) continue;
        const auto& ticker = p->alliance_ticker ? p->alliance_ticker : p->corp_ticker;
        std::string text = name_with_ticker(p->name, ticker);
        if (p->danger_ratio) {
            text += ' ';
            text += std::to_string(*p->danger_ratio);
            text += '%';
        }
        lines.push_back({std::move(text), p->danger_ratio});
    }
    // The most dangerous first (unknown danger last).
    std::stable_sort(lines.begin(), lines.end(), [](const AlertLine& a, const AlertLine& b) {
        // A known danger counts one higher, so a known 0 (key 1) sorts ahead of an unknown one
        // (key 0). The stable sort leaves equals in the order they came in.
        return a.danger.value_or(0) + (a.danger ? 1 : 0) > b.danger.value_or(0) + (b.danger ? 1 : 0);
    });
    return lines;
}

std::string alert_lines_text(const std::vector<AlertLine>& lines) {
    std::string text;
    const std::size_t shown = std::min(lines.size(), ALERT_NAMES);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += '\n';
        text += lines[i].text;
    }
    if (lines.size() > shown) text += "\n+" + std::to_string(lines.size() - shown) + " more";
    return text;
}

// Rebuilds the alert from the current board, so waiting pilots who have left it drop out, while
// those still there stay beside the new arrivals.
std::optional<PendingAlert> alert_after_paste(std::optional<PendingAlert> waiting, const PasteMemory& memory,
                                              const PilotMap& board, AlertOn alert_on, AlertClock::time_point now) {
    if (alert_on == AlertOn::Off) return std::nullopt;
    PendingAlert alert{{}, now, waiting ? waiting->in_system : std::nullopt};
    for (const auto& [name, pilot] : board) {
        const bool earlier = waiting && std::find(waiting->arrived.begin(), waiting->arrived.end(), pilot) !=
                                            waiting->arrived.end();
        // The old start time is kept as long as one waiting pilot remains, so that repeated pastes
        // do not keep pushing the deadline back. If none remains, the wait starts afresh at now.
        if (earlier) alert.since = waiting->since;
        if (earlier || has_arrived(memory, pilot)) alert.arrived.push_back(pilot);
    }
    if (alert.arrived.empty()) return std::nullopt;
    return alert;
}

// Takes the whole board as arrived, without asking the paste memory.
std::optional<PendingAlert> alert_for_new_local(const PilotMap& board, AlertOn alert_on, std::string system,
                                                AlertClock::time_point now) {
    if (alert_on == AlertOn::Off || board.empty()) return std::nullopt;
    PendingAlert alert{{}, now, std::move(system)};
    alert.arrived.reserve(board.size());
    for (const auto& entry : board) alert.arrived.push_back(entry.second);
    return alert;
}

// Due at the time limit or once every pilot is settled, whichever comes first; the limit keeps one
// pilot whose lookup never settles from holding up the alert.
bool alert_due(const PendingAlert& alert, AlertClock::time_point now, const AffiliationSettled& settled) {
    if (now - alert.since >= ALERT_WAIT) return true;
    return std::all_of(alert.arrived.begin(), alert.arrived.end(),
                       [&](const PilotHandle& pilot) { return settled(pilot->snapshot()); });
}

std::optional<AlertMessage> alert_message(const PendingAlert& alert, const Standings& standings, AlertOn alert_on,
                                          bool show_ignored) {
    const auto lines = alert_lines(alert.arrived, standings, show_ignored,
                                   [alert_on](const Pilot& pilot) { return is_threat(pilot, alert_on); });
    if (lines.empty()) return std::nullopt;
    return AlertMessage{title(lines.size(), alert_on, alert.in_system), alert_lines_text(lines)};
}

// An alliance id of 0 needs no name, so a pilot without an alliance passes once the corporation is
// named.
bool affiliation_named(const Pilot& pilot) {
    return pilot.eve_id != 0 && pilot.corp_id != 0 && pilot.corp_name.has_value() &&
           (pilot.alliance_id == 0 || pilot.alliance_name.has_value());
}

std::optional<AlertMessage> take_due_alert(std::optional<PendingAlert>& pending, AlertClock::time_point now,
                                           const AffiliationSettled& settled, const Standings& standings,
                                           const Configuration& configuration) {
    if (!pending) return std::nullopt;
    if (!alert_due(*pending, now, settled)) return std::nullopt;
    auto message = alert_message(*pending, standings, configuration.alert_on, configuration.show_ignored);
    // Cleared only after the message is built from it, and also when no pilot qualified, so the
    // same alert is not judged again on the next call.
    pending.reset();
    return message;
}

}  // namespace vigilor
