/*
 * Holds the user's standings in two places and moves them between the two: the maps in Standings,
 * keyed by name, and the short list each Pilot carries. Setting a level or the ignored mark writes
 * both at once, while sync_pilot_standings brings a pilot's list into line with the maps. The read
 * side, read_standings and is_hidden, looks at the pilot's list alone, so a change made directly
 * in a map has no effect there until that pilot is synchronised. The enums also translate to
 * stored text and back, and text that matches no name gives none.
 */
#include "core/records/standings.hpp"

#include <algorithm>

#include "core/records/pilot.hpp"

namespace vigilor {
namespace {

// Indexed by the numeric value of StandingLevel, so the rows must stay in the enum's order:
// DarkBlue is 5 and takes the sixth row. The first column is what level_from_stored compares, so
// text stored under an old name stops matching once that name changes here.
constexpr std::array<LevelInfo, 6> LEVELS = {{
    {"None", "No Standings", "none", "\u25A1", {220, 220, 220, 255}},
    {"Terrible", "-10 Terrible", "terrible", "\u2796", {196, 28, 28, 255}},
    {"Bad", "-5 Bad", "bad", "\u2796", {255, 165, 0, 255}},
    {"Neutral", "= Neutral", "neutral", "=", {220, 220, 220, 255}},
    {"LightBlue", "+5 Good", "good", "\u2795", {173, 216, 230, 255}},
    {"DarkBlue", "+10 Excellent", "excellent", "\u2795", {76, 70, 229, 255}},
}};

// Creates the optional list on first use. The reference points into the pilot and lasts only as
// long as that list does.
std::vector<StandingEntry>& ensure_list(Pilot& pilot) {
    if (!pilot.standing) pilot.standing.emplace();
    return *pilot.standing;
}

// Erases duplicates of the kind too and keeps the order of the other entries. A list that becomes
// empty stays present; it is not reset to none.
void remove_kind(Pilot& pilot, StandingKind kind) {
    if (!pilot.standing) return;
    std::erase_if(*pilot.standing, [kind](const StandingEntry& e) { return e.kind == kind; });
}

}  // namespace

const LevelInfo& level_info(StandingLevel level) { return LEVELS[static_cast<size_t>(level)]; }

std::string_view stored_name(Visibility v) { return v == Visibility::Visible ? "Visible" : "Ignored"; }

std::string_view stored_name(StandingKind k) {
    switch (k) {
        case StandingKind::Personal: return "Personal";
        case StandingKind::Corporation: return "Corporation";
        case StandingKind::Alliance: return "Alliance";
    }
    // Reached only by a value outside the enumerators.
    return "Personal";
}

// The match is exact, capitals included: "LightBlue" is found, while "lightblue" and the display
// name "good" give none.
std::optional<StandingLevel> level_from_stored(std::string_view name) {
    for (StandingLevel l : ALL_LEVELS)
        if (level_info(l).stored_name == name) return l;
    return std::nullopt;
}

std::optional<Visibility> visibility_from_stored(std::string_view name) {
    if (name == "Visible") return Visibility::Visible;
    if (name == "Ignored") return Visibility::Ignored;
    return std::nullopt;
}

std::optional<StandingKind> kind_from_stored(std::string_view name) {
    for (StandingKind k : ALL_KINDS)
        if (stored_name(k) == name) return k;
    return std::nullopt;
}

StandingMap& Standings::map_for(StandingKind kind) {
    switch (kind) {
        case StandingKind::Personal: return pilots;
        case StandingKind::Corporation: return corporations;
        case StandingKind::Alliance: return alliances;
    }
    return pilots;
}

const StandingMap& Standings::map_for(StandingKind kind) const {
    // The cast is sound because the other overload only picks a member and changes nothing, and
    // the result is const again on return.
    return const_cast<Standings*>(this)->map_for(kind);
}

std::optional<std::string> standing_key(StandingKind kind, const Pilot& pilot) {
    switch (kind) {
        case StandingKind::Personal: return pilot.name;
        case StandingKind::Corporation: return pilot.corp_name;
        case StandingKind::Alliance: return pilot.alliance_name;
    }
    return std::nullopt;
}

void set_level(Standings& standings, StandingKind kind, Pilot& pilot, StandingLevel level) {
    auto key = standing_key(kind, pilot);
    if (!key) return;
    // Setting a level also makes the standing visible: an entry that was Ignored loses that mark
    // here.
    standings.map_for(kind)[*key] = StandingValue{level, Visibility::Visible};
    // Removing before appending leaves exactly one entry of the kind, so read_standings cannot
    // pick up an older one.
    remove_kind(pilot, kind);
    ensure_list(pilot).push_back({kind, level, Visibility::Visible});
}

void set_ignored(Standings& standings, StandingKind kind, Pilot& pilot, bool ignored) {
    auto key = standing_key(kind, pilot);
    if (!key) return;
    const Visibility vis = ignored ? Visibility::Ignored : Visibility::Visible;
    StandingMap& map = standings.map_for(kind);
    auto it = map.find(*key);
    if (it != map.end()) {
        // Only the visibility changes and the level is kept, so a DarkBlue entry that is ignored
        // and later shown again is still DarkBlue.
        it->second.visibility = vis;
        remove_kind(pilot, kind);
        ensure_list(pilot).push_back({kind, it->second.level, vis});
    } else {
        map.emplace(*key, StandingValue{StandingLevel::None, vis});
        ensure_list(pilot).push_back({kind, StandingLevel::None, vis});
    }
}

namespace {

// Replaces the pilot's entries of `kind` by the one mapped entry; true when the list changed.
bool sync_kind(const StandingMap& map, const std::optional<std::string>& key, StandingKind kind,
               Pilot& pilot) {
    // A pilot whose corporation or alliance has no standing (or is not known yet, as right
    // after the pilot moved) keeps no entry of that kind: the one it left stops applying.
    const auto it = key ? map.find(*key) : map.end();
    if (it == map.end()) {
        if (!pilot.standing) return false;
        const auto before = pilot.standing->size();
        remove_kind(pilot, kind);
        // Removal is the only change possible on this path, so comparing sizes is enough to tell
        // whether the list changed.
        return pilot.standing->size() != before;
    }
    const StandingEntry wanted{kind, it->second.level, it->second.visibility};
    if (pilot.standing) {
        // Already in the synchronised form (one entry of the kind, last in the list): nothing moves.
        const auto& list = *pilot.standing;
        auto count = std::count_if(list.begin(), list.end(),
                                   [kind](const StandingEntry& e) { return e.kind == kind; });
        if (count == 1 && !list.empty() && list.back() == wanted) return false;
    }
    remove_kind(pilot, kind);
    ensure_list(pilot).push_back(wanted);
    return true;
}

// The user's own list holds the pilot's personal entry even where the pilot's record lacks it
// (a save that wrote the standings but not the pilots). A pilot the list does not name keeps
// what its record says.
bool sync_personal(const StandingMap& map, Pilot& pilot) {
    const auto it = map.find(pilot.name);
    if (it == map.end()) return false;
    const StandingEntry wanted{StandingKind::Personal, it->second.level, it->second.visibility};
    if (pilot.standing) {
        const auto& list = *pilot.standing;
        const auto personal = [](const StandingEntry& e) { return e.kind == StandingKind::Personal; };
        const auto first = std::find_if(list.begin(), list.end(), personal);
        // One matching personal entry counts as up to date wherever it stands in the list. The
        // count catches a second personal entry, which a look at the first alone would miss; such
        // a list is rewritten with one.
        if (first != list.end() && *first == wanted && std::count_if(list.begin(), list.end(), personal) == 1)
            return false;
    }
    remove_kind(pilot, StandingKind::Personal);
    ensure_list(pilot).push_back(wanted);
    return true;
}

}  // namespace

bool sync_pilot_standings(const Standings& standings, Pilot& pilot) {
    bool changed = sync_personal(standings.pilots, pilot);
    // The |= operator does not short-circuit on bool, so the corporation and alliance steps run
    // even when an earlier step has already reported a change.
    changed |= sync_kind(standings.corporations, pilot.corp_name, StandingKind::Corporation, pilot);
    changed |= sync_kind(standings.alliances, pilot.alliance_name, StandingKind::Alliance, pilot);
    return changed;
}

bool StandingsSummary::any_ignored() const {
    return std::any_of(by_kind.begin(), by_kind.end(), [](const std::optional<StandingValue>& v) {
        return v && v->visibility == Visibility::Ignored;
    });
}

StandingsSummary read_standings(const Pilot& pilot) {
    StandingsSummary s;
    if (!pilot.standing) return s;
    for (const StandingEntry& e : *pilot.standing) {
        auto& slot = s.by_kind[static_cast<size_t>(e.kind)];
        // Later entries of a kind are passed over: with a Visible corporation entry followed by an
        // Ignored one, the summary says Visible.
        if (!slot) slot = StandingValue{e.level, e.visibility};
    }
    return s;
}

// One ignored kind is enough to hide the pilot, whatever the levels are: an ignored alliance hides
// a pilot whose personal standing is DarkBlue and visible.
bool is_hidden(const Pilot& pilot, bool show_ignored) {
    return !show_ignored && read_standings(pilot).any_ignored();
}

}  // namespace vigilor
