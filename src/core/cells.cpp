/*
 * Turns a pilot's record into the texts, colours, marks, links and menu contents the table shows,
 * without drawing anything itself. row_values reads the numbers and the standings summary once,
 * and that summary is what state_marks, state_mark_faces and standings_menu take, so they agree on
 * the standings. The functions hold no state of their own and mostly just read the pilot;
 * apply_choice is the one that passes a change on to the standings. Missing values become zeros,
 * empty texts or an absent result, so a pilot whose lookups are not finished can be shown too.
 */
#include "cells.hpp"

#include <algorithm>
#include <array>

namespace vigilor {

// The link functions append "corporation/", "alliance/" or "character/" directly to this text, so
// the macro's value must end with a slash.
std::string_view zkill_site() { return VIGILOR_ZKILL_SITE; }
std::string_view project_page() { return VIGILOR_PROJECT_PAGE; }
std::string_view community_invite() { return VIGILOR_COMMUNITY_INVITE; }
std::string_view tools_page() { return VIGILOR_TOOLS_PAGE; }

// The first limit reached from the top decides, so the tests must stay in falling order: 75 passes
// 91 and 81 and stops at 71, orange. Light yellow stands for two ranges, 61 to 70 and 1 to 20.
// Grey is left for 0, which row_values also passes for a pilot without a ratio.
Colour danger_colour(uint8_t danger) {
    if (danger >= 91) return colours::red;
    if (danger >= 81) return colours::light_red;
    if (danger >= 71) return colours::orange;
    if (danger >= 61) return colours::light_yellow;
    if (danger >= 51) return colours::light_green;
    if (danger >= 21) return colours::green;
    if (danger >= 1) return colours::light_yellow;
    return colours::light_grey;
}

std::string efficiency_text(uint8_t danger) { return std::to_string(danger) + "%"; }

std::string gang_text(uint64_t gang_size, uint8_t gang_ratio) {
    // A stored ratio may exceed 100 (the file takes any 8-bit value): the share stays 0 to 100.
    const int alone = 100 - std::min(static_cast<int>(gang_ratio), 100);
    return std::to_string(gang_size) + " (" + std::to_string(alone) + "% alone)";
}

std::string age_text(uint64_t age) {
    struct Unit {
        uint64_t below;
        uint64_t length;
        const char* word;
    };
    // Each unit's limit is the length of the next one, so the division gives at least 1 from
    // minutes on. An age of 3599 is "59 minutes ago" and 3600 is "1 hours ago"; the remainder is
    // dropped and the word stays plural.
    static constexpr std::array<Unit, 5> UNITS = {{
        {60, 1, " seconds"},
        {3600, 60, " minutes"},
        {86400, 3600, " hours"},
        {604800, 86400, " days"},
        {UINT64_MAX, 604800, " weeks"},
    }};
    // The second test lets the last row take even an age of UINT64_MAX, which is not below its own
    // limit, so the loop returns for every age.
    for (const Unit& u : UNITS)
        if (age < u.below || u.below == UINT64_MAX) return std::to_string(age / u.length) + u.word + " ago";
    return {};
}

std::string seen_text(const Pilot& pilot, Timestamp now) {
    // last_seen_old, when set, goes before last_seen.
    const Timestamp seen = pilot.last_seen_old.value_or(pilot.last_seen);
    return age_text(whole_seconds_between(seen, now));
}

RowValues row_values(const Pilot& pilot) {
    RowValues v;
    // A count that is not known becomes 0 here and can no longer be told from a real 0.
    v.kills = pilot.kills.value_or(0);
    v.losses = pilot.losses.value_or(0);
    v.danger = pilot.danger_ratio.value_or(0);
    v.summary = read_standings(pilot);
    v.ignored = v.summary.any_ignored();
    v.colour = danger_colour(v.danger);
    return v;
}

namespace {

constexpr std::string_view EMPTY_MARK = "\u25A1";

struct KindText {
    std::string_view no_entry;   // tooltip without an entry
    std::string_view entry;      // tooltip prefix with an entry
    Colour no_entry_colour;
    bool empty_mark_strong;
};

// The kind's number is the index, so the rows must keep the order of StandingKind, and a new kind
// needs a row here or the access runs past the array.
const KindText& kind_text(StandingKind kind) {
    static const std::array<KindText, 3> TEXTS = {{
        {"\tno standings to pilot\t", "\tstandings to pilot: ", colours::light_yellow, true},
        {"\tno standings to corp\t", "\tstandings to corp: ", colours::light_green, false},
        {"\tno standings to alliance\t", "\tstandings to alliance: ", colours::light_blue, true},
    }};
    return TEXTS[static_cast<size_t>(kind)];
}

Mark standing_mark(StandingKind kind, const std::optional<StandingValue>& entry) {
    const KindText& t = kind_text(kind);
    if (!entry) {
        return {std::string(EMPTY_MARK), colours::light_grey, t.empty_mark_strong,
                {std::string(t.no_entry), t.no_entry_colour, t.no_entry_colour}, kind};
    }
    const LevelInfo& info = level_info(entry->level);
    std::string tip = std::string(t.entry) + std::string(info.lower_name) + "\t";
    return {std::string(info.icon), info.colour, true, {std::move(tip), colours::white, info.colour}, kind};
}

// Every kind but Corporation gets the alliance's name, Personal included, so callers deal with
// Personal before they ask.
const std::optional<std::string>& kind_name(StandingKind kind, const Pilot& pilot) {
    return kind == StandingKind::Corporation ? pilot.corp_name : pilot.alliance_name;
}

}  // namespace

// The marks come in a fixed order: sync, personal, corporation, alliance, ignored, which is the
// five reserved. The personal mark is there even without an entry, while a corporation or alliance
// gets one only when it has an entry or its name is known.
std::vector<Mark> state_marks(const Pilot& pilot, const StandingsSummary& summary) {
    std::vector<Mark> marks;
    marks.reserve(5);
    if (pilot.syncd) {
        marks.push_back({"\u2714", colours::green, false,
                         {"\tsync\u2019d with zKill.\t", colours::light_green, colours::light_green}, {}});
    } else {
        marks.push_back({"\u2716", colours::orange, false,
                         {"\tnot sync\u2019d with zKill.\t", colours::orange, colours::orange}, {}});
    }
    marks.push_back(standing_mark(StandingKind::Personal, summary[StandingKind::Personal]));
    for (StandingKind kind : {StandingKind::Corporation, StandingKind::Alliance}) {
        if (summary[kind] || kind_name(kind, pilot)) marks.push_back(standing_mark(kind, summary[kind]));
    }
    if (summary.any_ignored()) {
        marks.push_back({"@", colours::light_yellow, true,
                         {"\tignored by standings\t", colours::light_blue, colours::light_blue}, {}});
    }
    return marks;
}

// Gives the faces of the marks state_marks would return, without building their tooltips. Order,
// conditions and strong flags are the same in both, so a change in one must be made in the other.
MarkFaces state_mark_faces(const Pilot& pilot, const StandingsSummary& summary) {
    MarkFaces faces;
    // Nothing checks the count against the room in items, which must hold the five faces that can
    // be added: sync, three standings and "@".
    auto add = [&faces](std::string_view text, bool strong) { faces.items[faces.count++] = {text, strong}; };
    add(pilot.syncd ? "\u2714" : "\u2716", false);
    for (StandingKind kind : ALL_KINDS) {
        const auto& entry = summary[kind];
        if (entry) add(level_info(entry->level).icon, true);
        else if (kind == StandingKind::Personal || kind_name(kind, pilot)) add(EMPTY_MARK, kind_text(kind).empty_mark_strong);
    }
    if (summary.any_ignored()) add("@", true);
    return faces;
}

Mark cyno_mark() {
    return {"\u26A0", colours::orange, true, {"\tCYNO PILOT\t", colours::light_red, colours::orange}, {}};
}

MenuModel standings_menu(StandingKind kind, const Pilot& pilot, const StandingsSummary& summary) {
    MenuModel m;
    const auto& entry = summary[kind];
    // Without an entry the menu starts at None with the ignore box clear.
    m.current = entry ? entry->level : StandingLevel::None;
    m.ignored = entry && entry->visibility == Visibility::Ignored;
    switch (kind) {
        case StandingKind::Personal:
            m.title = "Set Personal Standings [" + pilot.name + "]";
            m.checkbox = "Ignore Pilot";
            break;
        case StandingKind::Corporation:
            m.title = "Set Corp Standings [" + pilot.corp_name.value_or("??") + "]";
            m.checkbox = "Ignore Corporation";
            break;
        case StandingKind::Alliance:
            m.empty = !pilot.alliance_name;
            if (!m.empty) m.title = "Set Alliance Standings [" + *pilot.alliance_name + "]";
            m.checkbox = "Ignore Alliance";
            break;
    }
    return m;
}

// The two parts are independent: a choice may carry a level, an ignore flag or both, and the level
// is then set first.
void apply_choice(Standings& standings, Pilot& pilot, const StandingChoice& choice) {
    // Without a key (name not looked up yet) set_level and set_ignored store nothing.
    if (choice.level) set_level(standings, choice.kind, pilot, *choice.level);
    if (choice.ignore) set_ignored(standings, choice.kind, pilot, *choice.ignore);
}

// The tooltip holds whichever form the cell does not show: with tickers on, the ticker is the text
// and the full name the tip. A form that is not known yet is empty.
NameCell corp_cell(const Pilot& pilot, bool use_ticker_names) {
    const std::string ticker = pilot.corp_ticker.value_or("");
    const std::string name = pilot.corp_name.value_or("");
    return {use_ticker_names ? ticker : name, "\t" + (use_ticker_names ? name : ticker) + "\t",
            colours::light_green,
            std::string(zkill_site()) + "corporation/" + std::to_string(pilot.corp_id) + "/"};
}

NameCell alliance_cell(const Pilot& pilot, bool use_ticker_names) {
    const std::string ticker = pilot.alliance_ticker.value_or("");
    const std::string name = pilot.alliance_name.value_or("");
    return {use_ticker_names ? ticker : name, "\t" + (use_ticker_names ? name : ticker) + "\t",
            colours::light_blue,
            std::string(zkill_site()) + "alliance/" + std::to_string(pilot.alliance_id) + "/"};
}

namespace {
// The view points into the given optional and is valid only as long as that text lives unchanged.
std::string_view view_of(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
}
}  // namespace

std::string_view corp_label(const Pilot& pilot, bool use_ticker_names) {
    // Both sides of the choice are members of the pilot, so a reference is passed on and nothing
    // is copied. With a temporary string instead, the returned view would outlive its text. The
    // caller must keep the pilot unchanged while it uses the label.
    return view_of(use_ticker_names ? pilot.corp_ticker : pilot.corp_name);
}

std::string_view alliance_label(const Pilot& pilot, bool use_ticker_names) {
    return view_of(use_ticker_names ? pilot.alliance_ticker : pilot.alliance_name);
}

std::optional<std::string> pilot_link(const Pilot& pilot) {
    // An id of 0 means the name is not resolved, so there is no page to link to.
    if (pilot.eve_id == 0) return std::nullopt;
    return std::string(zkill_site()) + "character/" + std::to_string(pilot.eve_id) + "/";
}

std::optional<ShipsCell> ships_cell(const Pilot& pilot) {
    if (pilot.recent_ships.empty()) return std::nullopt;
    ShipsCell cell;
    // The first ship is the label and is listed again among the lines, so one ship gives a label
    // and one line. The check for an empty list above is what makes front() allowed.
    cell.label = pilot.recent_ships.front().name;
    cell.lines.reserve(pilot.recent_ships.size());
    for (const Ship& s : pilot.recent_ships) cell.lines.push_back("\t> " + s.name + "\t");
    return cell;
}

}  // namespace vigilor
