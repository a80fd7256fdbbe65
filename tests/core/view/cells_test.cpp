// What the table's cells show, computed without a window.
#include "core/view/cells.hpp"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// The cases take both sides of each band's edge, such as 20 and 21 or 90 and 91. Light yellow
// stands for two bands, 1 to 20 and 61 to 70, so the colour alone does not tell the danger. 0 has
// a colour of its own, and 255, the largest uint8_t, is still red.
TEST(Cells, DangerColourFollowsTheBands) {
    const struct { uint8_t danger; Colour colour; } cases[] = {
        {0, colours::light_grey},   {1, colours::light_yellow}, {20, colours::light_yellow},
        {21, colours::green},       {50, colours::green},       {51, colours::light_green},
        {60, colours::light_green}, {61, colours::light_yellow}, {70, colours::light_yellow},
        {71, colours::orange},      {80, colours::orange},      {81, colours::light_red},
        {90, colours::light_red},   {91, colours::red},         {255, colours::red},
    };
    // A stream prints a uint8_t as a character, so the cast to int makes a failure name the danger
    // as a number.
    for (const auto& c : cases) EXPECT_EQ(danger_colour(c.danger), c.colour) << int(c.danger);
}

// The largest unit that fits at least once is used, and its count is cut, not rounded: 90 / 60
// gives 1 minute and 86399 / 3600 gives 23 hours. The words stay plural at 1. Weeks do not turn
// into a longer unit here: 6048000 / 604800 gives 10 weeks.
TEST(Cells, AgeUsesIntegerDivisionAndPluralWords) {
    const struct { uint64_t age; const char* text; } cases[] = {
        {0, "0 seconds ago"},       {1, "1 seconds ago"},       {59, "59 seconds ago"},
        {60, "1 minutes ago"},      {90, "1 minutes ago"},      {3599, "59 minutes ago"},
        {3600, "1 hours ago"},      {86399, "23 hours ago"},    {86400, "1 days ago"},
        {604799, "6 days ago"},     {604800, "1 weeks ago"},    {6048000, "10 weeks ago"},
    };
    for (const auto& c : cases) EXPECT_EQ(age_text(c.age), c.text) << c.age;
}

TEST(Cells, SeenUsesTheEarlierSightingAndNeverGoesNegative) {
    Pilot p;
    p.last_seen = {1000, 0};
    // 1130 - 1000 is 130 seconds, and 130 / 60 is cut to 2 minutes.
    EXPECT_EQ(seen_text(p, {1130, 5}), "2 minutes ago");
    p.last_seen_old = Timestamp{400, 0};
    // With both sightings set the earlier one counts: 1130 - 400 is 730 seconds, cut to 12
    // minutes.
    EXPECT_EQ(seen_text(p, {1130, 0}), "12 minutes ago");
    // The old sighting has to go first: at 400 it would be the earlier one and give 10 minutes at
    // second 1000, hiding the case below.
    p.last_seen_old.reset();
    p.last_seen = {5000, 0};  // later than now: a clock step back
    // The seconds are unsigned, so a plain 1000 - 5000 would wrap round to a huge age; the
    // expected text is that of an age of 0.
    EXPECT_EQ(seen_text(p, {1000, 0}), "0 seconds ago");
}

// The text holds until the moment named, and reads otherwise from that moment on.
TEST(Cells, SeenTextHoldsUntilItsNextUnit) {
    // `until` is in whole seconds, and the loop adds the sighting's 250 ns. The nanoseconds decide
    // the unit: at {1059, 0} the 59th second is not yet complete, so the text changes at 1059 s +
    // 250 ns, while at {1059, 500} it is, and the next change is the full minute at 1060. From
    // there the text moves in minutes, so {1060, 500} holds until 1120.
    const struct { uint64_t seen; Timestamp now; uint64_t until; } cases[] = {
        {1000, {1000, 0}, 1001},          {1000, {1000, 999999999}, 1001}, {1000, {1059, 0}, 1059},
        {1000, {1059, 500}, 1060},        {1000, {1060, 500}, 1120},       {1000, {1000 + 3599, 7}, 1000 + 3600},
        {1000, {1000 + 3600, 500}, 1000 + 7200}, {1000, {1000 + 86400 * 2 + 5, 0}, 1000 + 86400 * 3},
        {1000, {1000 + 604800 * 3 + 1, 0}, 1000 + 604800 * 4},
        {5000, {1000, 0}, 5001},  // a sighting after now reads 0 seconds until a second after it
    };
    for (const auto& c : cases) {
        Pilot p;
        p.last_seen = {c.seen, 250};  // a quarter of a microsecond past the whole second
        const Timestamp until = seen_text_until(p, c.now);
        EXPECT_EQ(until, (Timestamp{c.until, 250})) << c.seen << " " << c.now.secs;
        // The moment returned already belongs to the new text, so a caller that redraws exactly
        // then shows the right one.
        EXPECT_NE(seen_text(p, until), seen_text(p, c.now)) << c.now.secs;
        // One nanosecond earlier. With 250 ns this is 249 ns in the same second; at 0 ns it has to
        // borrow a second and become 999999999.
        const Timestamp just_before = until.nanos > 0 ? Timestamp{until.secs, until.nanos - 1} : Timestamp{until.secs - 1, 999999999};
        // The text is only promised to hold from now on, so a moment before now is not compared.
        if (just_before >= c.now) {
            EXPECT_EQ(seen_text(p, just_before), seen_text(p, c.now)) << c.now.secs;
        }
    }
    Pilot p;  // the sighting before the latest paste counts
    p.last_seen = {9000, 0};
    p.last_seen_old = Timestamp{1000, 0};
    // Counted from 1000, the age is 100 seconds and reads 1 minute, which holds until 1000 + 120.
    // Counted from 9000, a sighting after now, the answer would have been 9001.
    EXPECT_EQ(seen_text_until(p, {1100, 0}), (Timestamp{1120, 0}));
}

TEST(Cells, GangAndEfficiencyTexts) {
    // The stored ratio is the share flown in a gang, and the text shows the rest: 100 - 65 = 35.
    EXPECT_EQ(gang_text(4, 65), "4 (35% alone)");
    EXPECT_EQ(gang_text(0, 0), "0 (100% alone)");
    EXPECT_EQ(gang_text(12, 100), "12 (0% alone)");
    EXPECT_EQ(gang_text(3, 101), "3 (0% alone)");  // a stored ratio beyond 100 shows no negative share
    EXPECT_EQ(gang_text(3, 255), "3 (0% alone)");
    EXPECT_EQ(efficiency_text(0), "0%");
    // Unlike the share alone, the efficiency is not capped at 100; the stored number is shown as
    // it is.
    EXPECT_EQ(efficiency_text(255), "255%");
}

// A pilot with nothing but a name must still give a whole row: absent numbers read as 0, the
// colour is that of danger 0, and the links and cells with nothing to show are absent or empty.
TEST(Cells, UnresolvedPilotRow) {
    Pilot p;
    p.name = "Fresh Pilot";
    const RowValues v = row_values(p);
    EXPECT_EQ(v.kills, 0u);
    EXPECT_EQ(v.losses, 0u);
    EXPECT_EQ(v.danger, 0);
    EXPECT_EQ(v.colour, colours::light_grey);
    EXPECT_FALSE(v.ignored);
    EXPECT_FALSE(pilot_link(p));
    EXPECT_FALSE(ships_cell(p));
    EXPECT_EQ(corp_cell(p, true).label, "");
    EXPECT_EQ(alliance_cell(p, false).label, "");
}

// Keeps just the texts, so that one assertion can check which marks there are and in what order,
// leaving colours and tooltips to the assertions that follow.
std::vector<std::string> texts(const std::vector<Mark>& marks) {
    std::vector<std::string> out;
    for (const Mark& m : marks) out.push_back(m.text);
    return out;
}

// Without standings every pilot shows the sync mark and the empty personal mark; the
// corporation's and the alliance's empty marks come only with the group's name.
TEST(Marks, NoStandingsGiveTheSyncAndPersonalMarksAndOneMarkPerNamedGroup) {
    // The last field names the kind of standing a mark belongs to. The two sync marks belong to
    // none, so theirs is empty, while the three standings marks each carry their own kind.
    const Mark not_synced{"\u2716", colours::orange, false,
                          {"\tnot sync\u2019d with zKill.\t", colours::orange, colours::orange}, {}};
    const Mark synced{"\u2714", colours::green, false,
                      {"\tsync\u2019d with zKill.\t", colours::light_green, colours::light_green}, {}};
    const Mark personal{"\u25A1", colours::light_grey, true,
                        {"\tno standings to pilot\t", colours::light_yellow, colours::light_yellow},
                        StandingKind::Personal};
    const Mark corporation{"\u25A1", colours::light_grey, false,
                           {"\tno standings to corp\t", colours::light_green, colours::light_green},
                           StandingKind::Corporation};
    const Mark alliance{"\u25A1", colours::light_grey, true,
                        {"\tno standings to alliance\t", colours::light_blue, colours::light_blue},
                        StandingKind::Alliance};
    // Each row changes only what decides the marks: the sync flag and whether each name is
    // present. The alliance's name alone shows that the groups do not depend on each other, its
    // mark then moving up to third place.
    const struct {
        const char* what;
        bool syncd;
        std::optional<std::string> corp_name;
        std::optional<std::string> alliance_name;
        std::vector<Mark> marks;
    } cases[] = {
        {"no names, not synchronised", false, std::nullopt, std::nullopt, {not_synced, personal}},
        {"no names, synchronised", true, std::nullopt, std::nullopt, {synced, personal}},
        {"a corporation's name", true, "Corp", std::nullopt, {synced, personal, corporation}},
        {"an alliance's name alone", false, std::nullopt, "Pack", {not_synced, personal, alliance}},
        {"both names", true, "Corp", "Pack", {synced, personal, corporation, alliance}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pilot p;
        p.syncd = c.syncd;
        p.corp_name = c.corp_name;
        p.alliance_name = c.alliance_name;
        // Whole vectors are compared, so an extra, missing or misplaced mark fails as well as a
        // wrong colour or tooltip.
        EXPECT_EQ(state_marks(p, read_standings(p)), c.marks);
    }
}

TEST(Marks, EmptyCorporationMarkIsRegularAndAllianceMarkStrong) {
    Pilot p;
    p.corp_name = "Corp";
    p.alliance_name = "Alliance";
    const auto marks = state_marks(p, read_standings(p));
    // An ASSERT, since the indexing below would read past the end of a shorter vector.
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[2], (Mark{"\u25A1", colours::light_grey, false,
                              {"\tno standings to corp\t", colours::light_green, colours::light_green},
                              StandingKind::Corporation}));
    EXPECT_EQ(marks[3], (Mark{"\u25A1", colours::light_grey, true,
                              {"\tno standings to alliance\t", colours::light_blue, colours::light_blue},
                              StandingKind::Alliance}));
}

TEST(Marks, EntriesShowTheLevel) {
    Pilot p;
    p.standing = std::vector<StandingEntry>{{StandingKind::Personal, StandingLevel::Bad, Visibility::Visible},
                                            {StandingKind::Corporation, StandingLevel::None, Visibility::Ignored},
                                            {StandingKind::Alliance, StandingLevel::DarkBlue, Visibility::Visible}};
    const auto marks = state_marks(p, read_standings(p));  // entries shown even without names
    ASSERT_EQ(texts(marks), (std::vector<std::string>{"\u2716", "\u2796", "\u25A1", "\u2795", "@"}));
    EXPECT_EQ(marks[1].tooltip, (Tooltip{"\tstandings to pilot: bad\t", colours::white, Colour{255, 165, 0}}));
    // A stored level of None is not the same as no entry: it shows the same empty box, but its
    // tooltip reads "standings to corp: none" instead of "no standings to corp", and its colour
    // and weight differ too.
    EXPECT_EQ(marks[2].tooltip.text, "\tstandings to corp: none\t");
    EXPECT_EQ(marks[2].colour, (Colour{220, 220, 220}));
    EXPECT_TRUE(marks[2].strong);
    EXPECT_EQ(marks[3].tooltip, (Tooltip{"\tstandings to alliance: excellent\t", colours::white, Colour{76, 70, 229}}));
    EXPECT_EQ(marks[4], (Mark{"@", colours::light_yellow, true,
                              {"\tignored by standings\t", colours::light_blue, colours::light_blue}, {}}));
}

// The faces are a second way to get the marks' text and weight, so they must agree with
// state_marks in number and order. A change to which marks are shown has to be made for both.
TEST(Marks, FacesMatchTheMarks) {
    Pilot p;
    const StandingEntry entries[] = {{StandingKind::Personal, StandingLevel::Neutral, Visibility::Visible},
                                     {StandingKind::Corporation, StandingLevel::Bad, Visibility::Ignored},
                                     {StandingKind::Alliance, StandingLevel::LightBlue, Visibility::Visible}};
    // Each bit switches one input, so 0 to 15 covers every combination: 1 the sync flag, 2 the
    // corporation's name, 4 the alliance's name, 8 the standings. Variant 10, for example, is 8 +
    // 2: standings and a corporation's name, not synchronised.
    for (int variant = 0; variant < 16; ++variant) {
        p.syncd = variant & 1;
        p.corp_name = (variant & 2) ? std::optional<std::string>("Corp") : std::nullopt;
        p.alliance_name = (variant & 4) ? std::optional<std::string>("Pack") : std::nullopt;
        p.standing = (variant & 8) ? std::optional(std::vector<StandingEntry>(std::begin(entries), std::end(entries)))
                                   : std::nullopt;
        const auto marks = state_marks(p, read_standings(p));
        const MarkFaces faces = state_mark_faces(p, read_standings(p));
        // Stops the test on a different count, as the loop runs to faces.count and would index
        // past the end of a shorter `marks`.
        ASSERT_EQ(faces.count, marks.size()) << variant;
        for (size_t i = 0; i < faces.count; ++i) {
            EXPECT_EQ(faces.items[i].text, marks[i].text) << variant;
            EXPECT_EQ(faces.items[i].strong, marks[i].strong) << variant;
        }
    }
}

TEST(Marks, CynoMark) {
    const Mark m = cyno_mark();
    EXPECT_EQ(m.text, "\u26A0");
    EXPECT_EQ(m.colour, colours::orange);
    EXPECT_EQ(m.tooltip, (Tooltip{"\tCYNO PILOT\t", colours::light_red, colours::orange}));
}

TEST(Menus, TitlesAndCurrentValues) {
    Pilot p;
    p.name = "Alice";
    const auto none = read_standings(p);
    EXPECT_EQ(standings_menu(StandingKind::Personal, p, none).title, "Set Personal Standings [Alice]");
    EXPECT_EQ(standings_menu(StandingKind::Corporation, p, none).title, "Set Corp Standings [??]");
    EXPECT_TRUE(standings_menu(StandingKind::Alliance, p, none).empty);
    p.corp_name = "Wolves";
    p.alliance_name = "Pack";
    p.standing = std::vector<StandingEntry>{{StandingKind::Corporation, StandingLevel::Terrible, Visibility::Ignored}};
    // The standings are read again because `none` was taken while the pilot had no entries.
    const auto s = read_standings(p);
    const MenuModel corp = standings_menu(StandingKind::Corporation, p, s);
    EXPECT_EQ(corp.title, "Set Corp Standings [Wolves]");
    EXPECT_EQ(corp.current, StandingLevel::Terrible);
    EXPECT_TRUE(corp.ignored);
    EXPECT_EQ(corp.checkbox, "Ignore Corporation");
    const MenuModel alliance = standings_menu(StandingKind::Alliance, p, s);
    EXPECT_FALSE(alliance.empty);
    EXPECT_EQ(alliance.title, "Set Alliance Standings [Pack]");
    // Only the corporation has an entry, so the alliance's menu falls back to None and not
    // ignored; the corporation's Terrible must not leak into it.
    EXPECT_EQ(alliance.current, StandingLevel::None);
    EXPECT_FALSE(alliance.ignored);
}

TEST(Menus, ChoicesGoThroughTheStandings) {
    Standings st;
    Pilot p;
    p.name = "Alice";
    // The last field is the choice about ignoring. Left empty it decides nothing, and the new
    // entry comes out as Visible. The choice lands in two places that must agree: the pilot's own
    // list and the store, keyed by the pilot's name.
    apply_choice(st, p, {StandingKind::Personal, StandingLevel::Bad, std::nullopt});
    EXPECT_EQ(p.standing, (std::vector<StandingEntry>{{StandingKind::Personal, StandingLevel::Bad, Visibility::Visible}}));
    EXPECT_EQ(st.pilots.at("Alice"), (StandingValue{StandingLevel::Bad, Visibility::Visible}));
    // No corporation name: the choice stores nothing anywhere.
    apply_choice(st, p, {StandingKind::Corporation, StandingLevel::Terrible, true});
    EXPECT_TRUE(st.corporations.empty());
    // The one entry is still the personal one from before, so the refused choice changed neither
    // the store nor the pilot.
    EXPECT_EQ(p.standing->size(), 1u);
}

TEST(Links, CellsAndLinks) {
    Pilot p;
    p.eve_id = 90000001;
    p.corp_id = 98000001;
    p.corp_ticker = "WLF";
    p.alliance_name = "Pack";
    const std::string site(zkill_site());
    EXPECT_EQ(pilot_link(p), site + "character/90000001/");
    // The flag picks the ticker for the label, and the tooltip then takes the name. The name is
    // absent here, so only the tooltip's two padding tabs are left.
    const NameCell corp = corp_cell(p, true);
    EXPECT_EQ(corp.label, "WLF");
    EXPECT_EQ(corp.tooltip, "\t\t");
    EXPECT_EQ(corp.colour, colours::light_green);
    EXPECT_EQ(corp.link, site + "corporation/98000001/");
    EXPECT_EQ(corp_cell(p, false).label, "");  // name absent, ticker present
    EXPECT_EQ(corp_label(p, true), "WLF");
    EXPECT_EQ(alliance_label(p, false), "Pack");
    // With the flag off the two swap: the label would be the name, and the ticker moves to the
    // tooltip.
    EXPECT_EQ(corp_cell(p, false).tooltip, "\tWLF\t");
    const NameCell alliance = alliance_cell(p, false);
    EXPECT_EQ(alliance.label, "Pack");
    EXPECT_EQ(alliance.colour, colours::light_blue);
    EXPECT_EQ(alliance.link, site + "alliance/0/");  // opened whatever the id
    // The links are joined straight onto the site, so it has to end with the slash.
    EXPECT_EQ(site.back(), '/');
}

// The brackets depend on the ticker alone: an absent or empty one adds nothing, while an empty
// name still gets the space and the brackets. Hyphens in a ticker are kept.
TEST(Cells, NameWithTicker) {
    const struct {
        std::string_view name;
        std::optional<std::string> ticker;
        std::string text;
    } cases[] = {
        {"Alpha One", std::string("RDA"), "Alpha One [RDA]"},
        {"Alpha One", std::nullopt, "Alpha One"},
        {"Alpha One", std::string(), "Alpha One"},  // no empty brackets
        {"Kel Marrow", std::string("-A-"), "Kel Marrow [-A-]"},
        {"", std::string("RDA"), " [RDA]"},
    };
    for (const auto& c : cases) EXPECT_EQ(name_with_ticker(c.name, c.ticker), c.text) << c.text;
}

TEST(Links, RecentShips) {
    Pilot p;
    p.recent_ships = {{587, "Rifter"}, {24690, "Hurricane"}};
    const auto cell = ships_cell(p);
    ASSERT_TRUE(cell);
    // The label is the first ship of the list, and the lines hold them all in the stored order.
    EXPECT_EQ(cell->label, "Rifter");
    EXPECT_EQ(cell->lines, (std::vector<std::string>{"\t> Rifter\t", "\t> Hurricane\t"}));
}

}  // namespace
}  // namespace vigilor

namespace vigilor {
namespace {

TEST(LabelMarks, EachLabelHasItsMarkAndTooltip) {
    Pilot p = new_pilot("Aria");
    EXPECT_EQ(label_marks(p).count, 0u);
    p.fc = LevelLabel{"high", 61};
    p.bait = LevelLabel{"low", 5};
    p.ganker_count = 14;
    p.awox_count = 2;
    // The total comes first, then its parts: 7 = 4 standard + 2 covert + 1 industrial. The mark
    // shows the total and the tooltip the parts.
    p.cyno = CynoLabel{7, 4, 2, 1};
    const LabelMarks marks = label_marks(p);
    ASSERT_EQ(marks.count, 5u);
    const std::pair<std::string, std::string> want[] = {
        {"FC", "\tfleet commander (high): score 61 over the last year\t"},
        {"BAIT", "\tbait (low): 5 bait losses over the last year\t"},
        {"GANK", "\tganker: 14 ganks over the last year\t"},
        {"AWOX", "\tawoxer: 2 kills of own corporation members over the last year\t"},
        {"CYNO\u00D77", "\t7 losses with a cyno fitted over the last year (4 standard, 2 covert, 1 industrial)\t"},
    };
    for (size_t i = 0; i < marks.count; ++i) {
        EXPECT_EQ(label_text(p, marks.items[i]), want[i].first);
        EXPECT_EQ(label_tooltip(p, marks.items[i]), want[i].second);
    }
    // The first label stands for the rest, followed by how many are hidden: five marks give FC and
    // +4. A single label, as below, gets no +0.
    EXPECT_EQ(collapsed_label_text(p, marks), "FC+4");
    Pilot one = new_pilot("Bo");
    one.awox_count = 1;
    EXPECT_EQ(collapsed_label_text(one, label_marks(one)), "AWOX");
}

// Counts of 0 (as a file written before they were dropped may hold them) show no mark.
TEST(LabelMarks, ACountOfZeroIsNoLabel) {
    Pilot p = new_pilot("Aria");
    p.awox_count = 0;
    p.ganker_count = 0;
    // The label is present but its total is 0, so presence alone must not be what decides the
    // mark.
    p.cyno = CynoLabel{0, 0, 0, 0};
    EXPECT_EQ(label_marks(p).count, 0u);
}

TEST(SecurityStatus, TextAndColoursFromRedToBlue) {
    // One decimal is shown. -0.04 rounds to zero and has to lose its sign, where printf-style
    // formatting would leave "-0.0".
    const std::pair<double, std::string> texts[] = {
        {-2.35, "-2.4"}, {5.0, "5.0"}, {-10.0, "-10.0"}, {-0.04, "0.0"}, {0.05, "0.1"}, {1.84, "1.8"}};
    for (const auto& [status, text] : texts) EXPECT_EQ(security_text(status), text) << status;
    EXPECT_EQ(security_colour(-10.0), (Colour{255, 0, 0}));
    EXPECT_EQ(security_colour(5.0), (Colour{30, 80, 255}));
    // The neutral grey in the middle, from which the colour runs to full red at -10 and to blue at
    // 5.
    EXPECT_EQ(security_colour(0.0), (Colour{220, 220, 220}));
    // Redder as it falls, bluer as it rises.
    EXPECT_GT(security_colour(-1.0).g, security_colour(-6.0).g);
    EXPECT_GT(security_colour(4.0).b, security_colour(1.0).b);

    Pilot p = new_pilot("Aria");
    // A new pilot has no security status yet, so there is no tooltip rather than one saying 0.0.
    EXPECT_FALSE(pilot_tooltip(p));
    p.sec_status = -10.0;
    EXPECT_EQ(pilot_tooltip(p), (Tooltip{"\tsecurity status -10.0\t", {255, 0, 0}, {255, 0, 0}}));
}

TEST(StateMarks, ArrivedMarkComesLast) {
    const Pilot p = new_pilot("Aria");
    const auto marks = state_marks(p, read_standings(p), true);
    // The sync mark and the empty personal mark, which a new pilot has anyway, plus the arrived
    // mark.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks.back(), arrived_mark());
    EXPECT_EQ(marks.back().tooltip.text, "\tarrived since the last paste\t");
    const MarkFaces faces = state_mark_faces(p, read_standings(p), true);
    ASSERT_EQ(faces.count, 3u);
    EXPECT_EQ(faces.items[2].text, marks.back().text);
    // Without the third argument the arrived mark is left out, so callers have to ask for it.
    EXPECT_EQ(state_marks(p, read_standings(p)).size(), 2u);
}

TEST(ShipsCell, ShipsOfTheLast90DaysFollowTheRecentOnes) {
    Pilot p = new_pilot("Aria");
    p.recent_ships = {{587, "Rifter"}};
    // The third value is how often the ship was seen. The Rifter is in both lists on purpose: the
    // lists are kept apart and not merged, and only this one shows counts, with "1 time" in the
    // singular.
    p.ships_90_days = std::vector<RecentShip>{{11176, "Crow", 12}, {587, "Rifter", 1}};
    const auto cell = ships_cell(p);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lines, std::vector<std::string>{"\t> Rifter\t"});
    EXPECT_EQ(cell->lines_90_days, (std::vector<std::string>{"\t> Crow (12 times)\t", "\t> Rifter (1 time)\t"}));
}

}  // namespace
}  // namespace vigilor

namespace vigilor {
namespace {

// The Faction cell: the militia's code in its colour with the name ESI gives; nothing for a
// pilot in no militia or whose faction is not known; a faction without a militia of its own
// takes its code from its name.
TEST(FactionMark, CodeColourAndName) {
    const FactionNames names = {{CALDARI_STATE, "Caldari State"}, {GURISTAS_PIRATES, "Guristas Pirates"},
                                {500020, "Serpentis"}};
    struct Case {
        std::optional<uint64_t> faction;
        // Borrowed, not owned: it points at `names` or `none`, which are declared before the cases
        // and outlive them.
        const FactionNames* names;
        const char* text;  // empty: no mark
        const char* tooltip;
        Colour colour;
    };
    const FactionNames none;
    const Case cases[] = {
        {std::nullopt, &names, "", "", {}},
        {0, &names, "", "", {}},
        {CALDARI_STATE, &names, "CAL", "\tCaldari State\t", faction_colours::caldari},
        {CALDARI_STATE, &none, "CAL", "\tfaction 500001\t", faction_colours::caldari},
        {MINMATAR_REPUBLIC, &none, "MIN", "\tfaction 500002\t", faction_colours::minmatar},
        {AMARR_EMPIRE, &none, "AMA", "\tfaction 500003\t", faction_colours::amarr},
        {GALLENTE_FEDERATION, &none, "GAL", "\tfaction 500004\t", faction_colours::gallente},
        {ANGEL_CARTEL, &none, "ANG", "\tfaction 500010\t", faction_colours::angel},
        {GURISTAS_PIRATES, &names, "GUR", "\tGuristas Pirates\t", faction_colours::guristas},
        {500020, &names, "SER", "\tSerpentis\t", faction_colours::other},
        {500020, &none, "???", "\tfaction 500020\t", faction_colours::other},
    };
    for (const Case& c : cases) {
        Pilot p = new_pilot("Militia Pilot");
        p.faction_id = c.faction;
        const auto mark = faction_mark(p, *c.names);
        // An absent faction prints as 1 in the message, which keeps it apart from the case whose
        // faction is 0.
        ASSERT_EQ(mark.has_value(), *c.text != '\0') << c.faction.value_or(1);
        // The cases without a mark end here, since the lines below dereference it.
        if (!mark) continue;
        EXPECT_EQ(mark->text, c.text);
        EXPECT_EQ(mark->tooltip.text, c.tooltip);
        EXPECT_EQ(mark->colour, c.colour);
        EXPECT_EQ(mark->tooltip.frame, c.colour);
        EXPECT_TRUE(mark->strong);
        EXPECT_FALSE(mark->menu);
    }
}

}  // namespace
}  // namespace vigilor
