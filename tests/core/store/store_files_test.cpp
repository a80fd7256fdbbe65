// The store files: exact written form, round trips, and the fallback for unreadable files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "core/records/faction.hpp"
#include "core/store/store_files.hpp"
#include "core/scratch_dir.hpp"

using namespace vigilor;
using vigilor::testing::golden;
using vigilor::testing::replaced;
using vigilor::testing::ScratchDir;

namespace {

// The first record of pilots_store.json, with the keys of that file filled in. Other tests replace
// parts of the golden text by these values, such as "kills": 1234, so a change here has to reach
// the golden files and those replacements too.
Pilot full_pilot() {
    Pilot p;
    p.name = "Aria Venn";
    p.eve_id = 2114567890;
    p.corp_id = 98000001;
    p.corp_ticker = "VNN";
    p.corp_name = "Venn Holdings";
    p.alliance_name = "Quiet Stars";
    p.alliance_ticker = "QSTAR";
    p.alliance_id = 99000002;
    p.syncd = true;
    p.last_sync = {1765838820, 123456789};
    p.is_cyno = true;
    p.kills = 1234;
    p.losses = 56;
    p.danger_ratio = 87;
    p.last_seen = {1765839000, 5};
    // 999999999 is the largest fraction of a second that is accepted; 1000000000 is refused when
    // read.
    p.last_seen_old = Timestamp{1765000000, 999999999};
    p.standing = std::vector<StandingEntry>{
        {StandingKind::Personal, StandingLevel::Bad, Visibility::Visible},
        {StandingKind::Corporation, StandingLevel::DarkBlue, Visibility::Ignored},
        {StandingKind::Alliance, StandingLevel::LightBlue, Visibility::Visible}};
    p.gang_size = 4;
    p.gang_ratio = 73;
    // The second ship's name consists of digits, so it shows that a name stays a string and does
    // not become a number.
    p.recent_ships = {{11176, "Crow"}, {587, "587"}};
    return p;
}

// zKillboard's labels and the security status, the keys after the original twenty.
Pilot labelled_pilot() {
    // Builds on the full record, so the two golden files differ for this pilot only by the added
    // keys.
    Pilot p = full_pilot();
    p.cyno = CynoLabel{7, 4, 2, 1};
    p.fc = LevelLabel{"high", 61};
    p.bait = LevelLabel{"low", 5};
    p.ganker_count = 14;
    p.awox_count = 2;
    p.ships_90_days = std::vector<RecentShip>{{11176, "Crow", 12}, {587, "587", 1}};
    // -2.35 has no exact binary form; the writer must still give the short text -2.35, not a long
    // run of digits.
    p.sec_status = -2.35;
    return p;
}

// Sets only the name and the two times. What is left alone shows how unset values are written,
// such as null for the standing and [] for the recent ships.
Pilot fresh_pilot() {
    Pilot p;
    p.name = "Brin Tal";
    p.last_sync = {1765838000, 100};
    p.last_seen = {1765838000, 200};
    return p;
}

}  // namespace

TEST(StoreGolden, PilotsAreWrittenInNameOrderExactly) {
    ScratchDir dir;
    PilotMap store;
    // Put in against the name order, so the order in the file cannot come from the order of
    // insertion.
    store["Brin Tal"] = make_handle(fresh_pilot());
    store["Aria Venn"] = make_handle(full_pilot());
    ASSERT_TRUE(save_pilots(dir.path(), store));
    EXPECT_EQ(dir.read("pilots.json"), golden("pilots_store.json"));
    EXPECT_EQ(pilots_text({}), golden("pilots_empty.json"));
}

TEST(StoreGolden, LabelsFollowTheOriginalKeysAndReadBack) {
    Pilot fresh = fresh_pilot();
    // An empty list is not the same as an unset one, and it must read back as present.
    fresh.ships_90_days = std::vector<RecentShip>{};  // known: no ship in 90 days
    fresh.sec_status = 5.0;
    const std::vector<Pilot> pilots = {labelled_pilot(), fresh};
    EXPECT_EQ(pilots_text(pilots), golden("pilots_labels.json"));
    // The label keys are left out when unset instead of being written as null, which keeps such
    // records identical to the older form.
    EXPECT_EQ(parse_pilots(golden("pilots_labels.json")), pilots);
    // A pilot without them is written exactly as before they existed.
    EXPECT_EQ(pilots_text({full_pilot(), fresh_pilot()}), golden("pilots_store.json"));
}

// The faction is one more optional key, last: written only when known (0: in no militia), so
// a pilot whose faction is unknown is written exactly as before; older files read without it.
TEST(StoreRoundTrip, FactionWithAndWithoutTheKey) {
    // Three states have to stay apart: unknown, known to be none (0), and a real faction.
    for (const std::optional<uint64_t> faction : {std::optional<uint64_t>{}, std::optional<uint64_t>{0},
                                                  std::optional<uint64_t>{GURISTAS_PIRATES}}) {
        Pilot labelled = labelled_pilot();
        Pilot fresh = fresh_pilot();
        labelled.faction_id = fresh.faction_id = faction;
        const std::string text = pilots_text({labelled, fresh});
        // Each pilot's object closes with "\n  }": the key goes last, before it.
        std::string expected = pilots_text({labelled_pilot(), fresh_pilot()});
        // Without a faction the expected text stays untouched, which proves that no key is
        // written.
        if (faction) {
            const std::string key = ",\n    \"faction_id\": " + std::to_string(*faction);
            // Inserting pushes the closing "\n  }" back by key.size(), so the search goes on one
            // character beyond its new place. For faction 0 the key is 21 characters long, and the
            // next search starts 22 after the insertion; starting earlier would find the same
            // brace again and never end. Objects nested deeper close with more spaces and do not
            // match.
            for (size_t at = expected.find("\n  }"); at != std::string::npos; at = expected.find("\n  }", at + key.size() + 1))
                expected.insert(at, key);
        }
        // The message shows 1 for an unset faction, so that it cannot be taken for the case of 0.
        EXPECT_EQ(text, expected) << faction.value_or(1);
        const auto back = parse_pilots(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->at(0).faction_id, faction);
        EXPECT_EQ(*back, (std::vector<Pilot>{labelled, fresh}));
    }
    const auto older = parse_pilots(golden("pilots_store.json"));
    ASSERT_TRUE(older);
    for (const Pilot& p : *older) EXPECT_FALSE(p.faction_id) << p.name;
    // F is a placeholder that makes the text invalid until it is filled in. The calls below
    // replace the first F they find, so no capital F may stand earlier in the file.
    const std::string base = replaced(golden("pilots_store.json"), "\"gang_ratio\": 73,", "\"gang_ratio\": 73, \"faction_id\": F,");
    EXPECT_EQ(parse_pilots(replaced(base, "F", "null"))->at(0).faction_id, std::nullopt);
    EXPECT_EQ(parse_pilots(replaced(base, "F", "500002"))->at(0).faction_id, MINMATAR_REPUBLIC);
    // The last text ends its own member and adds a second faction_id, so it tests the repeated key
    // although both values agree.
    for (const char* bad : {"-1", "\"500002\"", "5.5", "500002, \"faction_id\": 500002"})
        EXPECT_FALSE(parse_pilots(replaced(base, "F", bad))) << bad;
}

TEST(StoreRead, LabelVariants) {
    const std::string base = golden("pilots_labels.json");
    // A null counts as unset for both keys. The status may be -10, the lower end of its range, and
    // the last case shows that unknown keys are passed over inside a label's object as well.
    const std::pair<std::string, std::string> accepted[] = {
        {R"("awox_count": 2,)", R"("awox_count": null,)"},
        {R"("sec_status": -2.35)", R"("sec_status": null)"},
        {R"("sec_status": -2.35)", R"("sec_status": -10)"},
        {R"("sec_status": -2.35)", R"("sec_status": -1.5e0)"},
        {R"("sec_status": -2.35)", R"("sec_status": "-10")"},  // the text form of earlier files
        {R"("level": "high",)", R"("level": "high", "monitorAppearances": 3,)"},
    };
    for (const auto& [from, to] : accepted) EXPECT_TRUE(parse_pilots(replaced(base, from, to))) << to;
    // The range is checked for numbers and texts alike: 5.5 is refused in either form, although 5
    // is accepted. 1e400 does not fit a double, and a text must be a number to its last character,
    // which rules out "-2.35x". A label that is present must be complete, so removing its count or
    // its level makes the file unreadable.
    const std::pair<std::string, std::string> rejected[] = {
        {R"("awox_count": 2,)", R"("awox_count": -2,)"},
        {R"("awox_count": 2,)", R"("awox_count": 2, "awox_count": 3,)"},
        {R"("sec_status": -2.35)", R"("sec_status": 5.5)"},
        {R"("sec_status": -2.35)", R"("sec_status": -10.01)"},
        {R"("sec_status": -2.35)", R"("sec_status": 1e400)"},
        {R"("sec_status": -2.35)", R"("sec_status": true)"},
        {R"("sec_status": -2.35)", R"("sec_status": [-2.35])"},
        {R"("sec_status": -2.35)", R"("sec_status": "5.5")"},
        {R"("sec_status": -2.35)", R"("sec_status": "-2.35x")"},
        {R"("sec_status": -2.35)", R"("sec_status": "nan")"},
        {R"("count": 7,)", ""},                                  // cyno without its count
        {R"("level": "high",)", ""},                             // fc without its level
        {R"("appearances": 12)", R"("appearances": "12")"},
        {R"("ganker_count": 14,)", R"("ganker_count": [14],)"},
    };
    for (const auto& [from, to] : rejected) EXPECT_FALSE(parse_pilots(replaced(base, from, to))) << to;
}

// Files written before the security status was a number kept its text: it reads as the same
// value, and the next save writes the number the statistics gave.
TEST(StoreRead, SecurityStatusTextOfEarlierFilesReadsAndIsWrittenAsANumber) {
    const std::string numbers = golden("pilots_labels.json");
    // Both pilots get the text form; the inner call changes the first status and the outer one the
    // second, which stands in the file as 5.
    const std::string text = replaced(replaced(numbers, R"("sec_status": -2.35)", R"("sec_status": "-2.35")"),
                                      R"("sec_status": 5)", R"("sec_status": "5")");
    const auto pilots = parse_pilots(text);
    ASSERT_TRUE(pilots);
    EXPECT_EQ(pilots, parse_pilots(numbers));
    // Writing does not remember which form was read: the texts come out as numbers and match the
    // golden file.
    EXPECT_EQ(pilots_text(*pilots), numbers);
    Pilot exact = fresh_pilot();
    exact.sec_status = -7.4321987;  // as the statistics gave it, not rounded
    // Seven decimals would not survive a writer that rounds to the two decimals used elsewhere.
    EXPECT_NE(pilots_text({exact}).find(R"("sec_status": -7.4321987)"), std::string::npos);
    EXPECT_EQ(parse_pilots(pilots_text({exact})), std::vector<Pilot>{exact});
}

TEST(StoreGolden, PilotsReadBackFieldForField) {
    const auto pilots = parse_pilots(golden("pilots_store.json"));
    ASSERT_TRUE(pilots);
    // Pilots come back in the order of the file.
    EXPECT_EQ(*pilots, (std::vector<Pilot>{full_pilot(), fresh_pilot()}));
    // An empty array is a readable file with no pilots, not a failure.
    EXPECT_EQ(parse_pilots(std::string_view("[]")), std::vector<Pilot>{});
}

TEST(StoreGolden, StandingsShipsAndCorporations) {
    Standings s;
    // Corporations are left empty on purpose: the section is still written, as an empty object.
    s.pilots["Aria Venn"] = {StandingLevel::Terrible, Visibility::Ignored};
    s.alliances["Quiet Stars"] = {StandingLevel::LightBlue, Visibility::Visible};
    EXPECT_EQ(standings_text(s), golden("standings.json"));

    ScratchDir dir;
    // The order by number matters here, since as text "11176" would come before "587".
    Locked<ShipMap> ships(ShipMap{{11176, "Crow"}, {587, "Rifter"}});
    ASSERT_TRUE(save_ships(dir.path(), ships));
    EXPECT_EQ(dir.read("ship_map.dat"), golden("ship_map_two.dat"));  // 587 before 11176
    EXPECT_EQ(ship_map_text({}), golden("ship_map_empty.dat"));

    // The quotes in the second name check that cache files escape their strings too.
    Locked<CorporationMap> corps(CorporationMap{{98000001, {"VNN", "Venn Holdings"}}, {1000, {"ABC", "A \"B\" C"}}});
    ASSERT_TRUE(save_corporations(dir.path(), corps));
    EXPECT_EQ(dir.read("corporation_map.dat"), golden("corporation_map.dat"));
    ASSERT_TRUE(save_alliances(dir.path(), corps));
    // Both caches share one format, so one golden file serves for both.
    EXPECT_EQ(dir.read("alliance_map.dat"), golden("corporation_map.dat"));
}

// The hand-written golden files are the shape nlohmann's own writer gives the same document.
TEST(StoreGolden, GoldenFilesMatchTheLibraryWriter) {
    for (const char* name : {"pilots_store.json", "pilots_labels.json", "pilots_empty.json", "standings.json",
                             "threat_default.conf", "threat_position.conf"}) {
        const std::string text = golden(name);
        // ordered_json keeps the members in the order of the file, where the plain json type would
        // sort them by key and the texts would differ. dump(2) indents by two spaces.
        EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(2), text) << name;
    }
    for (const char* name : {"ship_map_two.dat", "ship_map_empty.dat", "corporation_map.dat"}) {
        const std::string text = golden(name);
        // The cache files are compact: dump() without an argument writes no line breaks or
        // indentation.
        EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(), text) << name;
    }
}

TEST(StoreRoundTrip, AwkwardTextSurvives) {
    Pilot p = fresh_pilot();
    // Holds a quote, a backslash, a tab, a control character without a short escape, letters of
    // two bytes and an emoji of four.
    p.name = "Quote\" Back\\slash \t\x01 Ünï 🚀";
    // Present but empty: it must not come back as unset.
    p.corp_name = "";
    p.standing = std::vector<StandingEntry>{};
    const std::string text = pilots_text({p});
    EXPECT_NE(text.find(R"("name": "Quote\" Back\\slash \t\u0001 Ünï 🚀")"), std::string::npos) << text;
    // An empty list of standings is written as [], an unset one as null.
    EXPECT_NE(text.find(R"("standing": [])"), std::string::npos);
    EXPECT_EQ(parse_pilots(text), std::vector<Pilot>{p});

    Standings s;
    // Here the same text serves as a key of an object, which must be escaped like a value.
    s.corporations[p.name] = {StandingLevel::Neutral, Visibility::Ignored};
    const auto back = parse_standings(standings_text(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->corporations, s.corporations);

    // The keys are the two ends of the 64-bit range, and each name is a character that needs an
    // escape.
    ShipMap ships{{0, "\\"}, {UINT64_MAX, "\""}};
    EXPECT_EQ(parse_ship_map(ship_map_text(ships)), ships);
}

TEST(StoreRoundTrip, InvalidUtf8InMemoryIsWrittenAsReplacementCharacter) {
    Pilot p = fresh_pilot();
    // \xC3 opens a sequence of two bytes, but "(" cannot continue it. Only the stray byte becomes
    // U+FFFD (EF BF BD) and the bracket stays. The reader refuses broken UTF-8, so without this
    // replacement one bad name would make the saved file unreadable.
    p.name = "bad\xC3(";
    const auto back = parse_pilots(pilots_text({p}));
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].name, "bad\xEF\xBF\xBD(");
}

TEST(StoreRead, PilotVariantsThatAreAccepted) {
    const std::string base = golden("pilots_store.json");
    const std::pair<std::string, std::string> cases[] = {
        {R"("kills": 1234,)", ""},                               // optional key missing
        {R"("kills": 1234,)", R"("kills": null,)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "future": {"a": [1, 2.5e3, -1]},)"},
        {R"("secs_since_epoch": 1765838820,)", R"("secs_since_epoch": 1765838820, "x": 0,)"},
        {"\n", " \r\n\t"},                                        // any JSON white space
        // an unknown key's value is checked, not read: numbers of any size or exponent
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": [1e400, -0.0E-0, 123456789012345678901234567890],)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": {"a": "\ud83d\ude00\u00e9\n", "b": [null, false]},)"},
    };
    for (const auto& [from, to] : cases) {
        const auto pilots = parse_pilots(replaced(base, from, to));
        ASSERT_TRUE(pilots) << to;
        // Both pilots must still be there; a variant must not cost a record.
        EXPECT_EQ(pilots->size(), 2u);
    }
    const auto without_kills = parse_pilots(replaced(base, R"("kills": 1234,)", ""));
    EXPECT_FALSE((*without_kills)[0].kills);
}

TEST(StoreRead, HostilePilotFilesAreRejected) {
    const std::string base = golden("pilots_store.json");
    const std::pair<std::string, std::string> cases[] = {
        {R"("gang_ratio": 73,)", ""},
        {R"("gang_ratio": 73,)", R"("gang_ratio": 256,)"},
        {R"("eve_id": 2114567890,)", R"("eve_id": -1,)"},
        {R"("eve_id": 2114567890,)", R"("eve_id": 720.0,)"},
        {R"("eve_id": 2114567890,)", R"("eve_id": 7.2e2,)"},
        {R"("eve_id": 2114567890,)", R"("eve_id": 720.5,)"},
        {R"("eve_id": 2114567890,)", R"("eve_id": "1",)"},
        {R"("eve_id": 2114567890,)", R"("eve_id": 18446744073709551616,)"},
        {R"("eve_id": 2114567890,)", R"("eve_id": 01,)"},
        {R"("syncd": true,)", R"("syncd": 1,)"},
        {R"("syncd": true,)", R"("syncd": "true",)"},
        {R"("name": "Aria Venn",)", R"("name": "Aria Venn", "name": "Aria Venn",)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": 1, "x": 1,)"},
        {R"("nanos_since_epoch": 5)", R"("nanos_since_epoch": 5, "nanos_since_epoch": 5)"},
        {R"("nanos_since_epoch": 5)", R"("nanos_since_epoch": 1000000000)"},
        {R"("nanos_since_epoch": 5)", R"("nanos": 5)"},
        {R"("Personal": [)", R"("Personal": ["Bad", "Visible"], "Personal": [)"},
        {R"("Personal": [)", R"("Friend": [)"},
        {R"("Bad",)", R"("Awful",)"},
        {R"("Ignored")", R"("Hidden")"},
        {R"("Ignored")", R"("Ignored", "Visible")"},
        {R"("DarkBlue",)", ""},
        {R"({
        "Personal")", R"({"x": ["Bad", "Visible"],
        "Personal")"},
        {R"("name": "Crow")", R"("title": "Crow")"},
        {R"("standing": null)", R"("standing": {})"},
        {R"("recent_ships": [])", R"("recent_ships": null)"},
        {R"("Aria Venn")", "\"Aria \xC3\x28Venn\""},
        {R"("Aria Venn")", "\"Aria \xC0\xAFVenn\""},
        {R"("Aria Venn")", "\"Aria \xED\xA0\x80Venn\""},
        {R"("Aria Venn")", R"("Aria \ud800Venn")"},
        {R"("Aria Venn")", "\"Aria\tVenn\""},
        {R"(  },
  {)", R"(  },
  {},
  {)"},
        // what an unknown key's value holds is checked all the same
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": "\ud800",)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": "\q",)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": [01],)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": 1.,)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": -,)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": 1e,)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": tru,)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": nul,)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": [1 2],)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": {"a": 1 "b": 2},)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": {"a": {"b": 1, "b": 2}},)"},
        {R"("is_cyno": true,)", R"("is_cyno": true, "x": [[[[]]],)"},
        {"\n]", "\n]x"},
        {"\n]", "\n][]"},
        {"\n]", "\n],"},
    };
    for (const auto& [from, to] : cases) {
        EXPECT_FALSE(parse_pilots(replaced(base, from, to))) << from << " -> " << to;
    }
    // The cuts leave nothing, the first bracket alone, half of the text, and all but the closing
    // bracket.
    for (size_t cut : {size_t{0}, size_t{1}, base.size() / 2, base.size() - 1}) {
        EXPECT_FALSE(parse_pilots(base.substr(0, cut))) << cut;
    }
}

TEST(StoreRead, HostileStandingsAreRejected) {
    const std::string base = golden("standings.json");
    // The unchanged file has to be readable, or the refusals below would prove nothing.
    ASSERT_TRUE(parse_standings(base));
    // Names of levels are matched with their case, so "terrible" is refused where "Terrible" is
    // read. A value is a pair of level and visibility: one element, three elements or a bare
    // string will not do. Repeated sections are refused even when both are empty.
    const std::pair<std::string, std::string> cases[] = {
        {R"(,
  "alliances": {)", R"(,
  "x": {)"},
        {R"("corporations": {})", R"("corporations": {}, "corporations": {})"},
        {R"("corporations": {})", R"("corporations": [])"},
        {R"("corporations": {})", R"("corporations": {"A": ["Bad", "Visible"], "A": ["Bad", "Visible"]})"},
        {R"("corporations": {})", R"("corporations": {"A": ["Bad"]})"},
        {R"("corporations": {})", R"("corporations": {"A": "Bad"})"},
        {R"("Terrible")", R"("terrible")"},
        {R"("Terrible")", R"("Terrible", "Visible")"},
        {"\n}", "\n}}"},
    };
    for (const auto& [from, to] : cases) {
        EXPECT_FALSE(parse_standings(replaced(base, from, to))) << to;
    }
    // Drops only the closing brace.
    EXPECT_FALSE(parse_standings(base.substr(0, base.size() - 1)));
}

TEST(StoreRead, CacheIdKeysAndValues) {
    // Both ends of the 64-bit range are valid keys, and white space is allowed around each part,
    // though not inside a key.
    EXPECT_EQ(parse_ship_map(R"( { "0": "a" , "18446744073709551615": "b" } )"),
              (ShipMap{{0, "a"}, {UINT64_MAX, "b"}}));
    // A key must be the plain decimal form of its number: "0587" is refused for its leading zero,
    // and 18446744073709551616 is one above the largest value. The literal followed by "x" on the
    // next line is one text, a complete object with a character after it.
    const char* bad_ships[] = {
        R"({"abc":"Crow"})", R"({"-5":"Crow"})", R"({"+5":"Crow"})", R"({"0587":"Crow"})",
        R"({"":"Crow"})", R"({" 5":"Crow"})", R"({"5.0":"Crow"})", R"({"18446744073709551616":"Crow"})",
        R"({"5":"Crow","5":"Rook"})", R"({"5":7})", R"({"5":null})", R"([])", R"({"5":"Crow"})"
                                                                             "x",
        R"({"5":"Crow")", "",
    };
    for (const char* text : bad_ships) EXPECT_FALSE(parse_ship_map(text)) << text;

    // The pair is the ticker followed by the name.
    EXPECT_EQ(parse_ticker_map(R"({"7":["T","N"]})"), (CorporationMap{{7, {"T", "N"}}}));
    // Exactly two strings are wanted, in an array; an object with the same content is refused.
    const char* bad_tickers[] = {
        R"({"7":["T","N","X"]})", R"({"7":["T"]})", R"({"7":[]})", R"({"7":["T",1]})",
        R"({"7":{"ticker":"T","name":"N"}})", R"({"x7":["T","N"]})", R"({"7":["T","N"],"7":["T","N"]})",
    };
    for (const char* text : bad_tickers) EXPECT_FALSE(parse_ticker_map(text)) << text;
}

// Large hostile inputs end in a clean refusal: random bytes, deep nesting, and a huge
// well-formed value where a record is expected.
TEST(StoreRead, FiftyMegabytesOfNonsense) {
    // 50u << 20 is 52,428,800 bytes.
    constexpr size_t SIZE = 50u << 20;
    std::string noise(SIZE, '\0');
    // The fixed start value gives the same noise on every run. It must not be zero, since shifts
    // and exclusive ors would then yield nothing but zeros.
    uint64_t x = 88172645463325252ull;
    for (char& c : noise) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        c = static_cast<char>(x);
    }
    // A reader that called itself for each bracket without a limit would run out of stack here.
    const std::string nesting(SIZE, '[');
    std::string numbers = "{\"x\": [";
    while (numbers.size() < SIZE) numbers += "12345,";
    // The loop leaves a comma at the end, so one more element has to follow before the array can
    // close.
    numbers += "0]}";
    // Pointers keep the list from copying the large strings. The third text is valid JSON but has
    // the wrong shape for each reader: the pilots need an array at the top, and "x" is no number
    // for the two maps.
    for (const std::string* text : std::initializer_list<const std::string*>{&noise, &nesting, &numbers}) {
        EXPECT_FALSE(parse_pilots(*text));
        EXPECT_FALSE(parse_standings(*text));
        EXPECT_FALSE(parse_ship_map(*text));
        EXPECT_FALSE(parse_ticker_map(*text));
    }
}

TEST(StoreLoad, MissingFilesGiveEmptyValuesQuietly) {
    ScratchDir dir;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(load_pilots(dir.path()).empty());
    EXPECT_EQ(load_standings(dir.path()).total(), 0u);
    EXPECT_TRUE(load_ships(dir.path()).empty());
    EXPECT_TRUE(load_corporations(dir.path()).empty());
    EXPECT_TRUE(load_alliances(dir.path()).empty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Unlike the configuration, these files are not created by loading them.
    EXPECT_TRUE(dir.entries().empty());
}

TEST(StoreLoad, LaterPilotOfTheSameNameWins) {
    ScratchDir dir;
    Pilot first = fresh_pilot(), second = fresh_pilot();
    second.eve_id = 42;
    // A name may repeat between pilots, though not within one, so this text is readable and the
    // map has to settle it.
    dir.write("pilots.json", pilots_text({first, second}));
    const PilotMap store = load_pilots(dir.path());
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store.at("Brin Tal")->snapshot().eve_id, 42u);
}

TEST(StoreLoad, UnreadableFilesAreKeptAsideBeforeAnythingOverwritesThem) {
    ScratchDir dir;
    // gang_ratio is required, so its absence spoils the file.
    const std::string bad = replaced(golden("pilots_store.json"), R"("gang_ratio": 73,)", "");
    // The name carries a time in whole seconds. Rounds of this loop can fall within the same
    // second, so a number may follow to keep the names apart.
    const std::regex line("kept unreadable pilots\\.json as (pilots\\.json\\.unreadable-\\d{8}T\\d{6}Z(-\\d+)?)\n");
    std::vector<std::string> kept;
    for (int round = 0; round < 3; ++round) {
        // The digit after the text makes each round's content different, which shows later that no
        // copy was overwritten.
        dir.write("pilots.json", bad + std::to_string(round));
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(load_pilots(dir.path()).empty());  // one bad pilot drops them all
        const std::string out = ::testing::internal::GetCapturedStdout();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(out, m, line)) << out;
        // Stored as a string of its own, because the match refers to out, which ends with this
        // round.
        kept.push_back(m[1]);
        // The bad file is moved away, not copied, so a later save finds its name free.
        EXPECT_FALSE(dir.exists("pilots.json"));
    }
    // Each kept copy is a separate file holding what that round found.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(dir.read(kept[static_cast<size_t>(round)]), bad + std::to_string(round));
    }

    // Three strings instead of two make this cache unreadable; it is kept aside in the same way as
    // the pilots.
    dir.write("corporation_map.dat", R"({"7":["T","N","X"]})");
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(load_corporations(dir.path()).empty());
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("kept unreadable corporation_map.dat as "), std::string::npos);
}
