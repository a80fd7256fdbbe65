/*
 * Groups the pilots of Local for the strip and counts them. build_local_strip makes one pass,
 * filing each pilot under its alliance or corporation and, separately, under its militia if it has
 * one; ordered then turns both maps into sorted lists. in_group applies the same membership rules
 * to a single pilot, so the two must change together for a clicked group to show the pilots it
 * counted. The remaining functions format labels and switch the filter.
 */
#include "core/view/local_strip.hpp"

#include <algorithm>
#include <map>

namespace vigilor {
namespace {

std::string label_of(const std::optional<std::string>& ticker, const std::optional<std::string>& name,
                     bool use_ticker_names) {
    // The switch only sets which one is preferred: while the preferred one is missing the other
    // stands in, and the placeholder appears only when both are.
    const auto& first = use_ticker_names ? ticker : name;
    const auto& second = use_ticker_names ? name : ticker;
    if (first) return *first;
    if (second) return *second;
    return std::string(UNNAMED_GROUP);
}

bool group_named(const Pilot& p, bool alliance) {
    return alliance ? (p.alliance_ticker || p.alliance_name) : (p.corp_ticker || p.corp_name);
}

Colour standing_colour(const StandingMap& map, const std::optional<std::string>& name) {
    StandingLevel level = StandingLevel::None;
    // Standings are looked up by name, whatever the label shows; a missing name or one not in the
    // map gets the colour of no standing.
    if (name) {
        if (auto it = map.find(*name); it != map.end()) level = it->second.level;
    }
    return level_info(level).colour;
}

using GroupKey = std::pair<StripKind, uint64_t>;
using Counts = std::map<std::string, std::size_t>;

// Each entry with its counts, most numerous first and then by label.
std::vector<StripGroup> ordered(std::map<GroupKey, StripGroup>& entries, std::map<GroupKey, Counts>& counts) {
    std::vector<StripGroup> out;
    for (auto& [key, group] : entries) {
        // Counts is a map, so labels arrive in alphabetical order and the stable sort below keeps
        // that order among equal counts. A group with only ignored pilots gets an empty list here.
        for (const auto& [label, count] : counts[key]) group.corporations.push_back({label, count});
        std::stable_sort(group.corporations.begin(), group.corporations.end(),
                         [](const StripCount& a, const StripCount& b) { return a.count > b.count; });
        // Moves the group out of the map, so the caller's entries are spent after this call.
        out.push_back(std::move(group));
    }
    // Groups equal in both count and label, such as two still unnamed, stay in key order: by kind,
    // then by id. Their places therefore don't depend on the order of the pilots.
    std::stable_sort(out.begin(), out.end(), [](const StripGroup& a, const StripGroup& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.label < b.label;
    });
    return out;
}

// A militia's pilot: counted, and listed under its alliance (or its corporation).
void count_militia(const Pilot& p, bool hidden, bool use_ticker_names, const FactionNames& factions,
                   std::map<GroupKey, StripGroup>& militias, std::map<GroupKey, Counts>& members) {
    const uint64_t faction = p.faction_id.value_or(0);
    if (faction == 0) return;
    const GroupKey key{StripKind::Militia, faction};
    auto [it, fresh] = militias.try_emplace(key);
    StripGroup& m = it->second;
    // Filled in before the hidden check, so a militia whose pilots are all ignored still has its
    // label and colour.
    if (fresh) {
        m.key = StripFilter{StripKind::Militia, faction};
        m.label = faction_code(faction, factions);
        m.name = faction_name(faction, factions);
        m.colour = faction_colour(faction);
    }
    if (hidden) {
        ++m.ignored;
        return;
    }
    ++m.count;
    // Tallied by label, not by id: members whose labels read the same share one line of the
    // breakdown.
    std::string group = p.alliance_id != 0 ? label_of(p.alliance_ticker, p.alliance_name, use_ticker_names)
                        : p.corp_id != 0   ? label_of(p.corp_ticker, p.corp_name, use_ticker_names)
                                           : "?";
    ++members[key][group];
}

}  // namespace

LocalStrip build_local_strip(const std::vector<PilotHandle>& pilots, const Standings& standings,
                             bool use_ticker_names, bool show_ignored, const FactionNames& factions) {
    LocalStrip strip;
    std::map<GroupKey, StripGroup> groups;
    std::map<GroupKey, Counts> corporations;
    std::map<GroupKey, StripGroup> militias;
    std::map<GroupKey, Counts> militia_members;
    for (const PilotHandle& handle : pilots) {
        auto p = handle->read();
        // Runs before the `continue` further down and keeps its own maps, so a militia pilot
        // counts both here and in its alliance or corporation.
        count_militia(*p, is_hidden(*p, show_ignored), use_ticker_names, factions, militias, militia_members);
        const bool alliance = p->alliance_id != 0;
        // A corporation is a group of its own only for pilots in no alliance. With neither known
        // the id is 0, which gathers all such pilots in one group.
        const StripFilter key{alliance ? StripKind::Alliance : StripKind::Corporation, alliance ? p->alliance_id : p->corp_id};
        auto [it, fresh] = groups.try_emplace({key.kind, key.id});
        StripGroup& g = it->second;
        if (key.id == 0) {  // corporation not known yet: no name, no standing, no menu
            g.key = key;
            g.label = std::string(UNKNOWN_GROUP_LABEL);  // moved in: GCC 12 misreads a copy (-Wrestrict)
            // A first member without names leaves the group unnamed; each later member is tried
            // until one brings a name or ticker, and that one also becomes `member`. After that
            // the group is left alone.
            g.colour = level_info(StandingLevel::None).colour;
        } else if (fresh || (g.label == UNNAMED_GROUP && group_named(*p, alliance))) {
            // Hidden or not, its pilots share the group's names and standing: those of the
            // first member whose names have arrived.
            g.key = key;
            g.label = alliance ? label_of(p->alliance_ticker, p->alliance_name, use_ticker_names)
                               : label_of(p->corp_ticker, p->corp_name, use_ticker_names);
            g.colour = alliance ? standing_colour(standings.alliances, p->alliance_name)
                                : standing_colour(standings.corporations, p->corp_name);
            g.member = handle;
        }
        // Each pilot adds one to either `ignored` or `count` of exactly one group, so over all
        // groups the two sum to the number of pilots given.
        if (is_hidden(*p, show_ignored)) {
            ++g.ignored;
            continue;
        }
        ++g.count;
        if (key.id != 0) ++corporations[{key.kind, key.id}][label_of(p->corp_ticker, p->corp_name, use_ticker_names)];
    }
    strip.groups = ordered(groups, corporations);
    strip.militias = ordered(militias, militia_members);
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
    switch (group.kind) {
        case StripKind::Alliance: return pilot.alliance_id == group.id;
        // The alliance test mirrors the grouping: without it, pilots whose corporation is in an
        // alliance would match too. Id 0 selects those whose corporation is not known.
        case StripKind::Corporation: return pilot.alliance_id == 0 && pilot.corp_id == group.id;
        case StripKind::Militia: return pilot.faction_id.value_or(0) == group.id;
    }
    return false;
}

void click_group(std::optional<StripFilter>& filter, const StripFilter& clicked) {
    // An empty filter equals no group, so the first click always sets one; kind and id must both
    // match to clear it.
    if (filter == clicked) filter.reset();
    else filter = clicked;
}

}  // namespace vigilor
