#include "core/view/arrival_alert.hpp"

#include <algorithm>

namespace vigilor {
namespace {

bool hostile_level(StandingLevel level) { return level == StandingLevel::Terrible || level == StandingLevel::Bad; }
bool blue_level(StandingLevel level) { return level == StandingLevel::LightBlue || level == StandingLevel::DarkBlue; }

// One line of the body: the name, the alliance's ticker (else the corporation's), the danger.
struct Line {
    std::string name;
    std::optional<std::string> ticker;
    std::optional<uint8_t> danger;
};

std::string line_text(const Line& line) {
    std::string text = line.name;
    if (line.ticker) text += " [" + *line.ticker + "]";
    if (line.danger) text += " " + std::to_string(*line.danger) + "%";
    return text;
}

std::string title(std::size_t count, AlertOn alert_on, const std::optional<std::string>& in_system) {
    const char* noun = alert_on == AlertOn::NotBlue ? "non-blue" : "hostile";
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s") +
           (in_system ? " in " + *in_system : std::string(" arrived"));
}

}  // namespace

bool is_threat(const Pilot& pilot, AlertOn alert_on) {
    const StandingsSummary summary = read_standings(pilot);
    bool hostile = false, blue = false;
    for (StandingKind kind : ALL_KINDS) {
        if (!summary[kind]) continue;
        hostile = hostile || hostile_level(summary[kind]->level);
        blue = blue || blue_level(summary[kind]->level);
    }
    switch (alert_on) {
        case AlertOn::Off: return false;
        case AlertOn::Hostile: return hostile;
        case AlertOn::NotBlue: return !blue;
    }
    return false;
}

std::optional<PendingAlert> alert_after_paste(std::optional<PendingAlert> waiting, const PasteMemory& memory,
                                              const PilotMap& board, AlertOn alert_on, AlertClock::time_point now) {
    if (alert_on == AlertOn::Off) return std::nullopt;
    PendingAlert alert{{}, now, waiting ? waiting->in_system : std::nullopt};
    for (const auto& [name, pilot] : board) {
        const bool earlier = waiting && std::find(waiting->arrived.begin(), waiting->arrived.end(), pilot) !=
                                            waiting->arrived.end();
        if (earlier) alert.since = waiting->since;
        if (earlier || has_arrived(memory, pilot)) alert.arrived.push_back(pilot);
    }
    if (alert.arrived.empty()) return std::nullopt;
    return alert;
}

std::optional<PendingAlert> alert_for_new_local(const PilotMap& board, AlertOn alert_on, std::string system,
                                                AlertClock::time_point now) {
    if (alert_on == AlertOn::Off || board.empty()) return std::nullopt;
    PendingAlert alert{{}, now, std::move(system)};
    alert.arrived.reserve(board.size());
    for (const auto& entry : board) alert.arrived.push_back(entry.second);
    return alert;
}

bool alert_due(const PendingAlert& alert, AlertClock::time_point now, const AffiliationSettled& settled) {
    if (now - alert.since >= ALERT_WAIT) return true;
    return std::all_of(alert.arrived.begin(), alert.arrived.end(),
                       [&](const PilotHandle& pilot) { return settled(pilot->snapshot()); });
}

std::optional<AlertMessage> alert_message(const PendingAlert& alert, const Standings& standings, AlertOn alert_on,
                                          bool show_ignored) {
    std::vector<Line> lines;
    for (const PilotHandle& pilot : alert.arrived) {
        auto p = pilot->write();
        sync_pilot_standings(standings, *p);
        if (is_hidden(*p, show_ignored) || !is_threat(*p, alert_on)) continue;
        lines.push_back({p->name, p->alliance_ticker ? p->alliance_ticker : p->corp_ticker, p->danger_ratio});
    }
    if (lines.empty()) return std::nullopt;
    // The most dangerous first (unknown danger last), then by name.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.danger.value_or(0) + (a.danger ? 1 : 0) > b.danger.value_or(0) + (b.danger ? 1 : 0);
    });
    AlertMessage message{title(lines.size(), alert_on, alert.in_system), {}};
    const std::size_t shown = std::min(lines.size(), ALERT_NAMES);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) message.body += '\n';
        message.body += line_text(lines[i]);
    }
    if (lines.size() > shown) message.body += "\n+" + std::to_string(lines.size() - shown) + " more";
    return message;
}

bool affiliation_named(const Pilot& pilot) {
    return pilot.eve_id != 0 && pilot.corp_id != 0 && pilot.corp_name.has_value() &&
           (pilot.alliance_id == 0 || pilot.alliance_name.has_value());
}

bool affiliation_settled(const Pilot& pilot, const AffiliationMemory* answers) {
    if (!affiliation_named(pilot)) return false;
    if (!answers) return true;
    const auto answered = answers->get(pilot.eve_id);
    return answered && answered->corporation_id == pilot.corp_id && answered->alliance_id == pilot.alliance_id;
}

std::optional<AlertMessage> take_due_alert(std::optional<PendingAlert>& pending, AlertClock::time_point now,
                                           const AffiliationMemory* answers, const Standings& standings,
                                           const Configuration& configuration) {
    if (!pending) return std::nullopt;
    const auto settled = [answers](const Pilot& pilot) { return affiliation_settled(pilot, answers); };
    if (!alert_due(*pending, now, settled)) return std::nullopt;
    auto message = alert_message(*pending, standings, configuration.alert_on, configuration.show_ignored);
    pending.reset();
    return message;
}

}  // namespace vigilor
