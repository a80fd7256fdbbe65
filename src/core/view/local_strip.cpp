#include "core/view/local_strip.hpp"

#include <algorithm>
#include <map>

namespace vigilor {
namespace {

std::string label_of(const std::optional<std::string>& ticker, const std::optional<std::string>& name, uint64_t id,
                     bool use_ticker_names) {
    const auto& first = use_ticker_names ? ticker : name;
    const auto& second = use_ticker_names ? name : ticker;
    if (first) return *first;
    if (second) return *second;
    return std::to_string(id);
}

Colour standing_colour(const StandingMap& map, const std::optional<std::string>& name) {
    StandingLevel level = StandingLevel::None;
    if (name) {
        if (auto it = map.find(*name); it != map.end()) level = it->second.level;
    }
    return level_info(level).colour;
}

}  // namespace

LocalStrip build_local_strip(const std::vector<PilotHandle>& pilots, const Standings& standings,
                             bool use_ticker_names, bool show_ignored) {
    LocalStrip strip;
    std::map<std::pair<Group, uint64_t>, StripGroup> groups;
    std::map<std::pair<Group, uint64_t>, std::map<std::string, std::size_t>> corporations;
    for (const PilotHandle& handle : pilots) {
        auto p = handle->read();
        const bool alliance = p->alliance_id != 0;
        const StripFilter key{alliance ? Group::Alliance : Group::Corporation, alliance ? p->alliance_id : p->corp_id};
        auto [it, fresh] = groups.try_emplace({key.group, key.id});
        StripGroup& g = it->second;
        if (key.id == 0) {  // corporation not known yet: no name, no standing, no menu
            g.key = key;
            g.label = UNKNOWN_GROUP_LABEL;
            g.colour = level_info(StandingLevel::None).colour;
        } else if (fresh || (!g.member && !is_hidden(*p, show_ignored))) {
            g.key = key;
            g.label = alliance ? label_of(p->alliance_ticker, p->alliance_name, key.id, use_ticker_names)
                               : label_of(p->corp_ticker, p->corp_name, key.id, use_ticker_names);
            g.colour = alliance ? standing_colour(standings.alliances, p->alliance_name)
                                : standing_colour(standings.corporations, p->corp_name);
            g.member = handle;
        }
        if (is_hidden(*p, show_ignored)) {
            ++g.ignored;
            continue;
        }
        ++g.count;
        if (key.id != 0)
            ++corporations[{key.group, key.id}][label_of(p->corp_ticker, p->corp_name, p->corp_id, use_ticker_names)];
    }
    for (auto& [key, group] : groups) {
        for (const auto& [label, count] : corporations[key]) group.corporations.push_back({label, count});
        std::stable_sort(group.corporations.begin(), group.corporations.end(),
                         [](const StripCount& a, const StripCount& b) { return a.count > b.count; });
        strip.groups.push_back(std::move(group));
    }
    std::stable_sort(strip.groups.begin(), strip.groups.end(), [](const StripGroup& a, const StripGroup& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.label < b.label;
    });
    return strip;
}

std::string group_text(const StripGroup& group) {
    std::string text = group.label + " " + std::to_string(group.count);
    if (group.ignored > 0) text += " (+" + std::to_string(group.ignored) + " ignored)";
    return text;
}

std::string more_text(std::size_t rest) {
    std::string text = "+";
    text += std::to_string(rest);
    text += " more";
    return text;
}

std::string waiting_text(std::size_t waiting) {
    return "\u2026 " + std::to_string(waiting) + " waiting for statistics";
}

bool in_group(const Pilot& pilot, const StripFilter& group) {
    if (group.group == Group::Alliance) return pilot.alliance_id == group.id;
    return pilot.alliance_id == 0 && pilot.corp_id == group.id;
}

void click_group(std::optional<StripFilter>& filter, const StripFilter& clicked) {
    if (filter == clicked) filter.reset();
    else filter = clicked;
}

}  // namespace vigilor
