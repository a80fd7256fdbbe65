#include "core/view/intel_alert.hpp"

#include <algorithm>

namespace vigilor {
namespace {

bool blue(const Pilot& pilot) {
    const StandingsSummary summary = read_standings(pilot);
    return std::any_of(ALL_KINDS.begin(), ALL_KINDS.end(), [&](StandingKind kind) {
        return summary[kind] &&
               (summary[kind]->level == StandingLevel::LightBlue || summary[kind]->level == StandingLevel::DarkBlue);
    });
}

}  // namespace

bool intel_alert_wanted(const IntelEntry& entry, int alert_jumps) {
    return entry.kind == ReportKind::Sighting && !entry.before_start && !entry.by_own_character &&
           entry.distance_when_read && entry.distance_when_read->jumps <= alert_jumps;
}

bool pilot_known_for_alert(const Pilot& pilot) {
    return affiliation_named(pilot) && (pilot.danger_ratio.has_value() || pilot.syncd);
}

bool intel_alert_due(const PendingIntelAlert& alert, AlertClock::time_point now) {
    if (now - alert.since >= INTEL_ALERT_WAIT) return true;
    return alert.names_answered && std::all_of(alert.pilots.begin(), alert.pilots.end(), [](const PilotHandle& p) {
               return pilot_known_for_alert(p->snapshot());
           });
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
    struct Line {
        std::string text;
        int danger;  // -1 when not known
    };
    std::vector<Line> lines;
    bool every_one_blue = !alert.pilots.empty();
    for (const PilotHandle& handle : alert.pilots) {
        auto p = handle->write();
        sync_pilot_standings(standings, *p);
        every_one_blue = every_one_blue && blue(*p);
        if (is_hidden(*p, show_ignored)) continue;
        std::string text = p->name;
        const auto& ticker = p->alliance_ticker ? p->alliance_ticker : p->corp_ticker;
        if (ticker) {
            text += " [";
            text += *ticker;
            text += ']';
        }
        if (p->danger_ratio) {
            text += ' ';
            text += std::to_string(*p->danger_ratio);
            text += '%';
        }
        lines.push_back({std::move(text), p->danger_ratio ? int{*p->danger_ratio} : -1});
    }
    if (every_one_blue) return std::nullopt;
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.danger > b.danger; });
    const SolarSystem* system = map.find(entry.system);
    AlertMessage message;
    message.title = system ? system->name : std::string("?");
    message.title += " · ";
    message.title += distance_words(entry.distance_when_read.value_or(Distance{}), map);
    const std::size_t shown = std::min(lines.size(), ALERT_NAMES);
    for (std::size_t i = 0; i < shown; ++i) {
        message.body += lines[i].text;
        message.body += '\n';
    }
    if (lines.size() > shown) {
        message.body += '+';
        message.body += std::to_string(lines.size() - shown);
        message.body += " more\n";
    }
    message.body += entry.reporter;
    message.body += " > ";
    message.body += entry.text;
    return message;
}

}  // namespace vigilor
