/*
 * Turns one pilot's record into what its table row shows: short texts, colours, marks with
 * tooltips, menu contents and links, returned as values and not drawn. row_values reads the
 * standings into a summary once, and the State marks and the menus take that summary, so they can
 * agree about the row. Labels go in two steps: label_marks picks the kinds a pilot has, then the
 * text and tooltip functions fill in the counts. Apart from apply_choice, which writes a menu's
 * pick back to the standings, the functions change nothing they are given.
 */
#include "core/view/cells.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace vigilor {

// The link builders append a path such as "character/5/" directly, so this value has to end in a
// slash.
std::string_view zkill_site() { return VIGILOR_ZKILL_SITE; }
std::string_view project_page() { return VIGILOR_PROJECT_PAGE; }
std::string_view community_invite() { return VIGILOR_COMMUNITY_INVITE; }
std::string_view tools_page() { return VIGILOR_TOOLS_PAGE; }

// Bands are tested from the top down, so each test needs only its lower bound and their order
// matters: 85 fails the test for 91 and stops at light red. Light yellow serves two bands, 61 to
// 70 and 1 to 20. Light grey is left for 0, which row_values also uses for a pilot whose danger is
// unknown.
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

namespace {

// One row of the unit table: ages under `below` seconds are counted in units of `length` seconds.
struct AgeUnit {
    uint64_t below;
    uint64_t length;
    const char* word;
};

// The first row whose limit exceeds the age wins, so the rows must stay in ascending order: 59 is
// counted in seconds, 60 already in minutes. The table is static, which keeps the returned
// reference valid after the call.
const AgeUnit& age_unit(uint64_t age) {
    static constexpr std::array<AgeUnit, 5> UNITS = {{
        {60, 1, " seconds"},
        {3600, 60, " minutes"},
        {86400, 3600, " hours"},
        {604800, 86400, " days"},
        {UINT64_MAX, 604800, " weeks"},
    }};
    for (const AgeUnit& u : UNITS)
        if (age < u.below) return u;
    // Reached only by an age of exactly UINT64_MAX, which is not below the last row's limit.
    return UNITS.back();
}

}  // namespace

// The division drops the remainder: 7199 seconds are counted in hours and read "1 hours ago".
std::string age_text(uint64_t age) {
    const AgeUnit& unit = age_unit(age);
    return std::to_string(age / unit.length) + unit.word + " ago";
}

std::string seen_text(const Pilot& pilot, Timestamp now) {
    const Timestamp seen = pilot.last_seen_old.value_or(pilot.last_seen);
    return age_text(whole_seconds_between(seen, now));
}

// At an age of 150 seconds the unit is 60, so the text changes at 150 / 60 + 1 = 3 units, 180
// seconds after the sighting. A change to a larger unit is met as well, because the limits before
// the weeks row are whole multiples of their units: 3599 seconds lead to 3600, where minutes turn
// into hours.
Timestamp seen_text_until(const Pilot& pilot, Timestamp now) {
    // Has to pick the same sighting as seen_text, or the moment returned would belong to another
    // text.
    Timestamp seen = pilot.last_seen_old.value_or(pilot.last_seen);
    const uint64_t age = whole_seconds_between(seen, now);
    const uint64_t length = age_unit(age).length;
    seen.secs += (age / length + 1) * length;  // the age's next whole unit
    return seen;
}

// Missing kills, losses and danger all become 0. The colour is derived from v.danger and the
// ignored flag from v.summary, so those two must be filled first.
RowValues row_values(const Pilot& pilot) {
    RowValues v;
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
constexpr std::string_view ARRIVED_MARK = "\u25B2";

struct KindText {
    std::string_view no_entry;   // tooltip without an entry
    std::string_view entry;      // tooltip prefix with an entry
    Colour no_entry_colour;
    bool empty_mark_strong;
};

// The kind's numeric value is the index, so the rows must keep the order of StandingKind:
// personal, corporation, alliance. A new kind needs a row here too.
const KindText& kind_text(StandingKind kind) {
    static const std::array<KindText, 3> TEXTS = {{
        {"\tno standings to pilot\t", "\tstandings to pilot: ", colours::light_yellow, true},
        {"\tno standings to corp\t", "\tstandings to corp: ", colours::light_green, false},
        {"\tno standings to alliance\t", "\tstandings to alliance: ", colours::light_blue, true},
    }};
    return TEXTS[static_cast<size_t>(kind)];
}

// Without an entry the mark is a hollow square that still carries its kind, so the menu for
// setting a first standing can be opened from it. With an entry, the icon, colour and tooltip word
// come from the level, and the tooltip has a white frame around text in the level's colour.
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

// Every kind but Corporation gets the alliance name, so Personal must be dealt with before the
// call, as both callers do. The result refers into the pilot and is valid no longer than it.
const std::optional<std::string>& kind_name(StandingKind kind, const Pilot& pilot) {
    return kind == StandingKind::Corporation ? pilot.corp_name : pilot.alliance_name;
}

}  // namespace

// The personal mark is always present; a corporation or alliance mark needs a standing or a name,
// so a pilot with neither for its alliance gets no hollow square there. state_mark_faces repeats
// these conditions, and a change here must be made there too, or the measured width no longer fits
// the marks.
std::vector<Mark> state_marks(const Pilot& pilot, const StandingsSummary& summary, bool arrived) {
    std::vector<Mark> marks;
    marks.reserve(6);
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
    if (arrived) marks.push_back(arrived_mark());
    return marks;
}

MarkFaces state_mark_faces(const Pilot& pilot, const StandingsSummary& summary, bool arrived) {
    MarkFaces faces;
    // The array holds exactly the longest case: sync, three standings, ignored and arrived make 6.
    // Another mark needs a larger array in MarkFaces.
    auto add = [&faces](std::string_view text, bool strong) { faces.items[faces.count++] = {text, strong}; };
    add(pilot.syncd ? "\u2714" : "\u2716", false);
    for (StandingKind kind : ALL_KINDS) {
        const auto& entry = summary[kind];
        if (entry) add(level_info(entry->level).icon, true);
        else if (kind == StandingKind::Personal || kind_name(kind, pilot)) add(EMPTY_MARK, kind_text(kind).empty_mark_strong);
    }
    if (summary.any_ignored()) add("@", true);
    if (arrived) add(ARRIVED_MARK, true);
    return faces;
}

Mark cyno_mark() {
    return {"\u26A0", colours::orange, true, {"\tCYNO PILOT\t", colours::light_red, colours::orange}, {}};
}

Mark arrived_mark() {
    return {std::string(ARRIVED_MARK), colours::arrival, true,
            {"\tarrived since the last paste\t", colours::arrival, colours::arrival}, {}};
}

namespace {
std::string joined(std::initializer_list<std::string_view> parts);
}  // namespace

// The order of the calls decides which label collapsed_label_text keeps. Each kind is added at
// most once, so the five slots suffice.
LabelMarks label_marks(const Pilot& pilot) {
    LabelMarks marks;
    auto add = [&marks](bool present, LabelKind kind) {
        if (present) marks.items[marks.count++] = kind;
    };
    add(pilot.fc.has_value(), LabelKind::Fc);
    add(pilot.bait.has_value(), LabelKind::Bait);
    // A count of 0 (kept by an older file) is no label.
    add(pilot.ganker_count.value_or(0) > 0, LabelKind::Gank);
    add(pilot.awox_count.value_or(0) > 0, LabelKind::Awox);
    add(pilot.cyno && pilot.cyno->count > 0, LabelKind::Cyno);
    return marks;
}

std::string label_text(const Pilot& pilot, LabelKind kind) {
    switch (kind) {
        case LabelKind::Fc: return "FC";
        case LabelKind::Bait: return "BAIT";
        case LabelKind::Gank: return "GANK";
        case LabelKind::Awox: return "AWOX";
        case LabelKind::Cyno: return joined({"CYNO\u00D7", std::to_string(pilot.cyno ? pilot.cyno->count : 0)});
    }
    return {};
}

Colour label_colour(LabelKind kind) {
    switch (kind) {
        case LabelKind::Fc: return colours::light_blue;
        case LabelKind::Bait: return colours::yellow;
        case LabelKind::Gank: return colours::light_red;
        case LabelKind::Awox: return colours::orange;
        case LabelKind::Cyno: return colours::violet;
    }
    return colours::white;
}

namespace {
// Pieces appended in order (GCC 12 warns falsely on "literal" + std::string chains).
std::string joined(std::initializer_list<std::string_view> parts) {
    // The views may point at temporaries in the caller's expression, such as a std::to_string
    // result; those live until this call returns, and the text is copied by then.
    std::string out;
    for (std::string_view part : parts) out += part;
    return out;
}
}  // namespace

// Reads the field behind the kind directly, so the kind must be one that label_marks reported for
// this pilot in its present state. label_text is more lenient and writes 0 for a missing cyno
// record.
std::string label_tooltip(const Pilot& pilot, LabelKind kind) {
    const auto n = [](uint64_t v) { return std::to_string(v); };
    switch (kind) {
        case LabelKind::Fc:
            return joined({"\tfleet commander (", pilot.fc->level, "): score ", n(pilot.fc->number),
                           " over the last year\t"});
        case LabelKind::Bait:
            return joined({"\tbait (", pilot.bait->level, "): ", n(pilot.bait->number),
                           " bait losses over the last year\t"});
        case LabelKind::Gank:
            return joined({"\tganker: ", n(*pilot.ganker_count), " ganks over the last year\t"});
        case LabelKind::Awox:
            return joined({"\tawoxer: ", n(*pilot.awox_count), " kills of own corporation members over the last year\t"});
        case LabelKind::Cyno:
            return joined({"\t", n(pilot.cyno->count), " losses with a cyno fitted over the last year (",
                           n(pilot.cyno->standard), " standard, ", n(pilot.cyno->covert), " covert, ",
                           n(pilot.cyno->industrial), " industrial)\t"});
    }
    return {};
}

// The early return also keeps items[0] from being read when no label was stored. Bait, Gank and
// Cyno together give "BAIT+2".
std::string collapsed_label_text(const Pilot& pilot, const LabelMarks& marks) {
    if (marks.count == 0) return {};
    std::string text = label_text(pilot, marks.items[0]);
    if (marks.count > 1) text += joined({"+", std::to_string(marks.count - 1)});
    return text;
}

std::string security_text(double status) {
    // One decimal, rounded half away from zero as the game shows it; never "-0.0".
    const long tenths = std::lround(status * 10.0);
    // The sign is taken from the rounded tenths, not from `status`: -0.04 rounds to 0 and gives
    // "0.0". It is written apart from the digits because -0.5 has the whole part 0, which cannot
    // carry a minus.
    const long whole = std::labs(tenths);
    return joined({tenths < 0 ? "-" : "", std::to_string(whole / 10), ".", std::to_string(whole % 10)});
}

// Blends linearly between the two stops around the status, channel by channel. For 1.25, halfway
// from 0.0 to 2.5, t is 0.5 and the colour is (165, 200, 238). The stops must be strictly
// ascending: the search takes the first one not below the status, and t divides by their distance.
Colour security_colour(double status) {
    struct Stop {
        double at;
        Colour colour;
    };
    static constexpr std::array<Stop, 6> STOPS = {{
        {-10.0, {255, 0, 0}},
        {-5.0, {255, 90, 0}},
        {-2.0, {255, 165, 0}},
        {0.0, {220, 220, 220}},
        {2.5, {110, 180, 255}},
        {5.0, {30, 80, 255}},
    }};
    // Written as a negation so that NaN, for which every comparison is false, also ends here and
    // never reaches the blend.
    if (!(status > STOPS.front().at)) return STOPS.front().colour;
    for (size_t i = 1; i < STOPS.size(); ++i) {
        if (status > STOPS[i].at) continue;
        const Stop& a = STOPS[i - 1];
        const Stop& b = STOPS[i];
        const double t = (status - a.at) / (b.at - a.at);
        // The operands are promoted to int, so y - x may be negative where a channel falls. With t
        // between 0 and 1 the result stays between x and y and fits the cast.
        auto mix = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
        return {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b)};
    }
    return STOPS.back().colour;
}

// A status of 0.0 is a known value and gets its tooltip.
std::optional<Tooltip> pilot_tooltip(const Pilot& pilot) {
    if (!pilot.sec_status) return std::nullopt;
    const Colour colour = security_colour(*pilot.sec_status);
    return Tooltip{joined({"\tsecurity status ", security_text(*pilot.sec_status), "\t"}), colour, colour};
}

MenuModel standings_menu(StandingKind kind, const Pilot& pilot, const StandingsSummary& summary) {
    MenuModel m;
    const auto& entry = summary[kind];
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
            // Without an alliance name the title stays blank, and `empty` tells the drawing code
            // to leave the menu out.
            m.empty = !pilot.alliance_name;
            if (!m.empty) m.title = "Set Alliance Standings [" + *pilot.alliance_name + "]";
            m.checkbox = "Ignore Alliance";
            break;
    }
    return m;
}

// The two parts are independent, and a choice holding neither changes nothing. A level of None is
// still a pick and is passed on, unlike an absent level.
void apply_choice(Standings& standings, Pilot& pilot, const StandingChoice& choice) {
    // Without a key (name not looked up yet) set_level and set_ignored store nothing.
    if (choice.level) set_level(standings, choice.kind, pilot, *choice.level);
    if (choice.ignore) set_ignored(standings, choice.kind, pilot, *choice.ignore);
}

// The flag swaps the two forms, so the tooltip shows whichever the label does not. An absent form
// becomes an empty text, leaving a blank label or a tooltip of two tabs.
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
// The view points into the optional's own string, so the argument must be an object that outlives
// the result, not a temporary.
std::string_view view_of(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
}
}  // namespace

// Gives the same text as corp_cell's label without building a string; the view holds only while
// the pilot's field is unchanged.
std::string_view corp_label(const Pilot& pilot, bool use_ticker_names) {
    return view_of(use_ticker_names ? pilot.corp_ticker : pilot.corp_name);
}

std::string_view alliance_label(const Pilot& pilot, bool use_ticker_names) {
    return view_of(use_ticker_names ? pilot.alliance_ticker : pilot.alliance_name);
}

std::string name_with_ticker(std::string_view name, const std::optional<std::string>& ticker) {
    std::string text(name);
    if (!ticker || ticker->empty()) return text;
    // The 3 covers the space and the two brackets.
    text.reserve(text.size() + ticker->size() + 3);
    text += " [";
    text += *ticker;
    text += ']';
    return text;
}

// An unknown faction and a stored 0 are treated alike: no mark.
std::optional<Mark> faction_mark(const Pilot& pilot, const FactionNames& names) {
    const uint64_t id = pilot.faction_id.value_or(0);
    if (id == 0) return std::nullopt;
    const Colour colour = faction_colour(id);
    return Mark{faction_code(id, names), colour, true, Tooltip{joined({"\t", faction_name(id, names), "\t"}), colour, colour}, {}};
}

std::optional<std::string> pilot_link(const Pilot& pilot) {
    if (pilot.eve_id == 0) return std::nullopt;
    return std::string(zkill_site()) + "character/" + std::to_string(pilot.eve_id) + "/";
}

// The label is the first recent ship, so without recent ships there is no cell, even if
// ships_90_days has entries.
std::optional<ShipsCell> ships_cell(const Pilot& pilot) {
    if (pilot.recent_ships.empty()) return std::nullopt;
    ShipsCell cell;
    cell.label = pilot.recent_ships.front().name;
    cell.lines.reserve(pilot.recent_ships.size());
    for (const Ship& s : pilot.recent_ships) cell.lines.push_back("\t> " + s.name + "\t");
    // An absent list leaves lines_90_days empty, just as a list without ships does.
    if (pilot.ships_90_days) {
        for (const RecentShip& s : *pilot.ships_90_days) {
            const std::string times = s.appearances == 1 ? " time" : " times";
            cell.lines_90_days.push_back("\t> " + s.name + " (" + std::to_string(s.appearances) + times + ")\t");
        }
    }
    return cell;
}

}  // namespace vigilor
