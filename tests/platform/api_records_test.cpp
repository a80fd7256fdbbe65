// Reading the services' answers into their records.
#include <gtest/gtest.h>

#include "core/lookup/api.hpp"
#include "support/fake_http.hpp"

namespace vigilor {
namespace {

// Hands JSON texts to the parsers of the lookup answers and checks what is read, what is left out
// and what makes the whole answer refused. Most tests pair a good text with a list of bad ones, or
// walk a table of texts and expected values. A failed parse shows as a result that tests false, so
// the tests check it before they look at a record. The last test goes through fetch_killmail with
// a fake HTTP client, to show that a malformed hash is stopped before a request goes out.
const char* const STATS_INFO = R"("info":{"corporationID":98000001,"allianceID":99000001,"name":"X"})";

// Puts the given fields in front of a valid info object, since an answer without info is refused.
// The comma is added just when there are fields: an empty string gives an object holding info
// alone, and "shipsLost":3 gives that field, a comma and info.
std::string stats(const std::string& fields) {
    return "{" + fields + (fields.empty() ? "" : ",") + STATS_INFO + "}";
}

TEST(StatResponse, ReadsFieldsAndSkipsUnknownKeys) {
    auto r = parse_stat_response(
        R"({"shipsDestroyed":12,"shipsLost":3,"avgGangSize":2.5,"dangerRatio":80,"gangRatio":45,)"
        R"("activepvp":{},"months":{"202401":{"kills":1}},"info":{"corporationID":98000001,"allianceID":99000001,"secStatus":-1.5}})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->shipsDestroyed, 12u);
    EXPECT_EQ(r->shipsLost, 3u);
    EXPECT_EQ(r->avgGangSize, 2.5);
    EXPECT_EQ(r->dangerRatio, 80);
    EXPECT_EQ(r->gangRatio, 45);
    EXPECT_EQ(r->info.corporationID, 98000001u);
    EXPECT_EQ(r->info.allianceID, 99000001u);
}

// A gang size written as the integer 2 reads as 2.0. A null field and a missing one both end up
// absent, not as zero.
TEST(StatResponse, OptionalCountersAndIntegerGangSize) {
    auto r = parse_stat_response(stats(R"("avgGangSize":2,"dangerRatio":null)"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->avgGangSize, 2.0);
    EXPECT_FALSE(r->dangerRatio);
    EXPECT_FALSE(r->shipsDestroyed);
    EXPECT_FALSE(r->gangRatio);
}

// zKillboard's labels: each read when well-formed, left out (never refusing the answer) when not.
TEST(StatResponse, LabelsReadWhenPresentAndSkippedWhenMalformed) {
    // One row: the JSON fields to add to an answer, and the label expected from each. An empty
    // optional means that the label must be absent after reading.
    struct Case {
        const char* fields;
        std::optional<CynoLabel> cyno;
        std::optional<LevelLabel> fc;
        std::optional<LevelLabel> bait;
        std::optional<uint64_t> ganker;
        std::optional<uint64_t> awox;
        std::optional<std::vector<RecentShip>> ships;
    };
    // The middle member stays an empty string, because the answer gives just a type id and a
    // number of appearances for each ship.
    const std::vector<RecentShip> two = {{11176, "", 12}, {587, "", 1}};
    // Some rows show rules that are easy to break. A cyno with just a count gets zeros for its
    // other numbers, but one without a count is dropped. A score of 40.7 is cut to 40, not rounded
    // to 41. For bait the second number comes from count, where fc takes it from score. An empty
    // recentShips gives an empty list, not an absent one, while a single malformed ship drops the
    // label.
    const Case cases[] = {
        {"", {}, {}, {}, {}, {}, {}},
        {R"("cyno":{"count":7,"standard":4,"covert":2,"industrial":1},"cynoUpdated":1,"cynoRunID":"x")",
         CynoLabel{7, 4, 2, 1}, {}, {}, {}, {}, {}},
        {R"("cyno":{"count":3})", CynoLabel{3, 0, 0, 0}, {}, {}, {}, {}, {}},
        {R"("fc":{"level":"high","score":61,"monitorAppearances":4})", {}, LevelLabel{"high", 61}, {}, {}, {}, {}},
        {R"("fc":{"level":"medium","score":40.7})", {}, LevelLabel{"medium", 40}, {}, {}, {}, {}},
        {R"("bait":{"level":"low","count":5})", {}, {}, LevelLabel{"low", 5}, {}, {}, {}},
        {R"("gankerCount":14,"awoxCount":2)", {}, {}, {}, 14u, 2u, {}},
        {R"("recentShips":[{"shipTypeID":11176,"groupID":25,"appearances":12,"kills":11,"losses":1,"isk":5},)"
         R"({"shipTypeID":587,"appearances":1}])",
         {}, {}, {}, {}, {}, two},
        {R"("recentShips":[])", {}, {}, {}, {}, {}, std::vector<RecentShip>{}},
        {R"("cyno":null,"fc":null,"gankerCount":null)", {}, {}, {}, {}, {}, {}},
        // malformed: each skipped, the rest of the answer kept
        {R"("cyno":{"standard":4})", {}, {}, {}, {}, {}, {}},
        {R"("cyno":{"count":-1})", {}, {}, {}, {}, {}, {}},
        {R"("cyno":7,"fc":{"level":"huge","score":1},"bait":{"count":5})", {}, {}, {}, {}, {}, {}},
        {R"("fc":{"level":"high","score":-3},"bait":"yes")", {}, {}, {}, {}, {}, {}},
        {R"("gankerCount":"14","awoxCount":1.5)", {}, {}, {}, {}, {}, {}},
        {R"("recentShips":[{"shipTypeID":"587","appearances":1}])", {}, {}, {}, {}, {}, {}},
        {R"("recentShips":{"shipTypeID":587})", {}, {}, {}, {}, {}, {}},
        {R"("gankerCount":12,"fc":[1])", {}, {}, {}, 12u, {}, {}},
        // a count of 0 or a false value: no label
        {R"("awoxCount":0,"gankerCount":0,"cyno":{"count":0,"standard":0,"covert":0,"industrial":0})",
         {}, {}, {}, {}, {}, {}},
        {R"("awoxCount":false,"gankerCount":false,"cyno":false,"fc":false,"bait":false)", {}, {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Every answer also carries shipsLost 3, so the loop can show that a malformed label
        // leaves the other fields readable. The comma is left out for the row without fields,
        // which would otherwise end in two commas.
        auto r = parse_stat_response(stats(std::string(R"("shipsLost":3)") + (*c.fields ? "," : "") + c.fields));
        ASSERT_TRUE(r) << c.fields << ": " << r.error();
        EXPECT_EQ(r->shipsLost, 3u) << c.fields;
        EXPECT_EQ(r->cyno, c.cyno) << c.fields;
        EXPECT_EQ(r->fc, c.fc) << c.fields;
        EXPECT_EQ(r->bait, c.bait) << c.fields;
        EXPECT_EQ(r->gankerCount, c.ganker) << c.fields;
        EXPECT_EQ(r->awoxCount, c.awox) << c.fields;
        EXPECT_EQ(r->recentShips, c.ships) << c.fields;
    }
    // At most five ships are kept.
    std::string six = R"("recentShips":[)";
    // Builds ships with the type ids 1 to 6, a comma before each but the first. The list is closed
    // in the call below, and five of the six must remain.
    for (int i = 1; i <= 6; ++i) six += (i > 1 ? "," : "") + std::string(R"({"shipTypeID":)") + std::to_string(i) + R"(,"appearances":1})";
    auto r = parse_stat_response(stats(six + "]"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->recentShips->size(), 5u);
}

// Both ends count as valid: 5 and -10 are read, 5.01 and -11 are not. A value out of range or of
// the wrong type is left out without refusing the answer. Zero is a real value here and must not
// turn into absent.
TEST(StatResponse, SecurityStatusWithinTheGamesRangeOnly) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {R"("secStatus":-2.35)", -2.35}, {R"("secStatus":5)", 5.0}, {R"("secStatus":-10)", -10.0},
        {R"("secStatus":0)", 0.0},       {R"("secStatus":null)", {}}, {"", {}},
        {R"("secStatus":"1.2")", {}},    {R"("secStatus":5.01)", {}}, {R"("secStatus":-11)", {}},
    };
    for (const auto& [field, want] : cases) {
        // The object is written out here because secStatus belongs inside info, and the stats
        // helper can add fields only beside it.
        auto r = parse_stat_response(std::string(R"({"info":{"corporationID":5)") + (*field ? "," : "") + field + "}}");
        ASSERT_TRUE(r) << field;
        EXPECT_EQ(r->info.secStatus, want) << field;
    }
}

// Zero, a missing key and null all mean no alliance, so code that uses the record needs just one
// test for it.
TEST(StatResponse, AllianceZeroOrMissingReadsAsAbsent) {
    for (const char* info : {R"({"info":{"corporationID":5,"allianceID":0}})",
                             R"({"info":{"corporationID":5}})", R"({"info":{"corporationID":5,"allianceID":null}})"}) {
        auto r = parse_stat_response(info);
        ASSERT_TRUE(r) << info;
        EXPECT_FALSE(r->info.allianceID) << info;
        EXPECT_EQ(r->info.corporationID, 5u);
    }
}

// The militia, in ESI's affiliation answer and in the statistics' info: 0 or left out is none,
// a pirate faction reads like an empire's. The affiliation is read as strictly as its other
// ids; the statistics' factionID as leniently as the labels (not a number: nothing known).
TEST(Faction, AffiliationAndStatisticsAnswersWithAndWithoutAFaction) {
    // The two answers express "none" differently. The affiliation leaves faction_id empty, and
    // affiliation_reads tells that apart from a refused answer. The statistics give 0 for no
    // faction and an empty optional for a value that could not be read.
    struct Case {
        const char* member;                        // appended to the object, or nothing
        std::optional<uint64_t> affiliation;       // faction_id of the affiliation entry; none: no faction
        bool affiliation_reads;
        std::optional<uint64_t> statistics;        // info.factionID; none: not known
    };
    // The quoted "500001" shows the difference in strictness: the affiliation answer is refused as
    // a whole, while the statistics are still read with their shipsLost and just lack a faction.
    const Case cases[] = {
        {"", std::nullopt, true, 0},
        {R"(,"F":0)", std::nullopt, true, 0},
        {R"(,"F":null)", std::nullopt, true, 0},
        {R"(,"F":500002)", 500002, true, 500002},   // Minmatar Republic
        {R"(,"F":500011)", 500011, true, 500011},   // Guristas Pirates
        {R"(,"F":"500001")", std::nullopt, false, std::nullopt},
        {R"(,"F":-3)", std::nullopt, false, std::nullopt},
    };
    // The two services spell the same key differently, so the rows write "F" and this puts the
    // real name in. The three characters replaced include the quotes: ,"F":500002 becomes
    // ,"faction_id":500002 for one parser and ,"factionID":500002 for the other. The row without a
    // member passes through unchanged.
    const auto with = [](std::string text, const char* key) {
        const std::size_t at = text.find("\"F\"");
        if (at != std::string::npos) text.replace(at, 3, std::string("\"") + key + "\"");
        return text;
    };
    for (const Case& c : cases) {
        const std::string member = c.member;
        const auto affiliation = parse_affiliations(
            "[{\"character_id\":90000001,\"corporation_id\":98000001" + with(member, "faction_id") + "}]");
        ASSERT_EQ(affiliation.ok(), c.affiliation_reads) << member;
        // A refused answer has no entry to look at, so the faction is compared only when the text
        // was read.
        if (affiliation) {
            EXPECT_EQ(affiliation->at(0).faction_id, c.affiliation) << member;
        }
        // The local variable hides the stats helper inside this loop. The helper could not be used
        // anyway, as factionID must stand inside info.
        const auto stats = parse_stat_response(
            R"({"shipsLost":1,"info":{"corporationID":98000001)" + with(member, "factionID") + "}}");
        ASSERT_TRUE(stats) << member;
        EXPECT_EQ(stats->info.factionID, c.statistics) << member;
        EXPECT_EQ(stats->shipsLost, 1u) << member;
    }
}

TEST(Faction, ListOfFactionsReadsIdsAndNames) {
    const auto factions = parse_factions(
        R"([{"corporation_id":1000051,"description":"d","faction_id":500002,"is_unique":true,)"
        R"("militia_corporation_id":1000182,"name":"Minmatar Republic","size_factor":5.0,"station_count":570,)"
        R"("station_system_count":242},{"faction_id":500011,"name":"Guristas Pirates"}])");
    ASSERT_TRUE(factions) << factions.error();
    ASSERT_EQ(factions->size(), 2u);
    EXPECT_EQ(factions->at(0).faction_id, 500002u);
    EXPECT_EQ(factions->at(0).name, "Minmatar Republic");
    EXPECT_EQ(factions->at(1).name, "Guristas Pirates");
    // In order: an object instead of a list, an entry without a name, one without an id, one with
    // the name given twice, and an empty text. One bad entry refuses the list.
    for (const char* bad : {R"({"error":"Not found"})", R"([{"faction_id":500002}])", R"([{"name":"X"}])",
                            R"([{"faction_id":1,"name":"X","name":"Y"}])", ""})
        EXPECT_FALSE(parse_factions(bad)) << bad;
    EXPECT_EQ(factions_request(Endpoints{"https://esi.test", "https://zkill.test", "agent"}).url,
              "https://esi.test/universe/factions/");
}

// The counters are strict where the labels are lenient: a value out of range, of the wrong sign or
// with a fraction refuses the whole answer instead of being left out. So does a missing info or
// corporationID, a repeated key, or text after the closing brace.
TEST(StatResponse, UnreadableAnswers) {
    const char* cases[] = {
        R"({"shipsLost":1})",                                   // info missing
        R"({"info":null})",                                     // info null
        R"({"info":{"allianceID":3}})",                         // corporationID missing
        R"({"error":"Invalid type or id"})",                    // unknown character
        R"({"dangerRatio":256,"info":{"corporationID":1}})",    // u8 out of range
        R"({"dangerRatio":-1,"info":{"corporationID":1}})",
        R"({"gangRatio":1.5,"info":{"corporationID":1}})",
        R"({"shipsLost":-2,"info":{"corporationID":1}})",
        R"({"shipsLost":1,"shipsLost":2,"info":{"corporationID":1}})",  // duplicate key
        R"({"info":{"corporationID":1}} trailing)",
        "<html><body>502 Bad Gateway</body></html>",
        "",
    };
    for (const char* text : cases) EXPECT_FALSE(parse_stat_response(text)) << text;
}

// The list keeps the order of the answer, 7 before 5 here, and is not sorted by id. The hash is
// read from inside zkb, and the keys around it are ignored.
TEST(KillReferences, ReadsIdsAndHashesInOrder) {
    auto r = parse_kill_references(
        R"([{"killmail_id":7,"zkb":{"locationID":1,"hash":"aa","totalValue":1.5,"npc":false}},)"
        R"({"killmail_id":5,"zkb":{"hash":"bb"},"victim":{}}])");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0].killmail_id, 7u);
    EXPECT_EQ((*r)[0].zkb.hash, "aa");
    EXPECT_EQ((*r)[1].killmail_id, 5u);
    // An empty list is a valid answer without any kills, not a failure.
    EXPECT_TRUE(parse_kill_references("[]"));
    // Each entry needs both its id and a hash inside zkb. The last two texts are not lists at all:
    // a bare object and a plain-text message.
    for (const char* bad : {R"([{"killmail_id":7}])", R"([{"zkb":{"hash":"a"}}])", R"([{"killmail_id":7,"zkb":{}}])",
                            R"({"killmail_id":7})", "Reinforced mode, please try again later"})
        EXPECT_FALSE(parse_kill_references(bad)) << bad;
}

// The first item contains another item of its own. Two items are expected, not three, so nested
// ones are not added to the victim's list.
TEST(KillMail, ReadsItemsAndAttackers) {
    auto r = parse_killmail(
        R"({"killmail_id":1,"victim":{"ship_type_id":587,"items":[{"item_type_id":28646,"flag":27,)"
        R"("items":[{"item_type_id":1}]},{"item_type_id":3}]},"attackers":[{"character_id":9,"ship_type_id":11,)"
        R"("damage_done":5},{"ship_type_id":12},{"character_id":9,"ship_type_id":null}]})");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->victim.items.size(), 2u);
    EXPECT_EQ(r->victim.items[0].item_type_id, 28646u);
    // The size is asserted first because the lines below index the list, and a shorter one would
    // be read past its end.
    ASSERT_EQ(r->attackers.size(), 3u);
    EXPECT_EQ(r->attackers[0].character_id, 9u);
    EXPECT_EQ(r->attackers[0].ship_type_id, 11u);
    EXPECT_FALSE(r->attackers[1].character_id);  // a non-player attacker
    // A ship id of null reads the same as a missing one, and the attacker stays in the list.
    EXPECT_FALSE(r->attackers[2].ship_type_id);
}

// A missing items key and a null one both give an empty list, so callers can loop over it without
// a check.
TEST(KillMail, VictimWithoutItemsHasAnEmptyList) {
    for (const char* text : {R"({"victim":{"ship_type_id":670},"attackers":[]})",
                             R"({"victim":{"items":null},"attackers":[]})"}) {
        auto r = parse_killmail(text);
        ASSERT_TRUE(r) << text;
        EXPECT_TRUE(r->victim.items.empty());
    }
    // Leniency ends with the items key: victim and attackers must both be there, and an item
    // without its item_type_id refuses the whole mail.
    for (const char* bad : {R"({"attackers":[]})", R"({"victim":{}})", R"({"victim":{"items":[{}]},"attackers":[]})",
                            R"({"error":"Invalid killmail_id and/or killmail_hash"})"})
        EXPECT_FALSE(parse_killmail(bad)) << bad;
}

// A type needs just its name, but a corporation or alliance needs name and ticker. A ticker that
// is null is refused like a missing one.
TEST(NameRecords, TypeAndTickerNames) {
    auto type = parse_name_holder(R"({"type_id":587,"name":"Rifter","published":true})");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->name, "Rifter");
    auto corp = parse_ticker_name_holder(R"({"name":"Corp","ticker":"CRP","member_count":3})");
    ASSERT_TRUE(corp);
    EXPECT_EQ(corp->name, "Corp");
    EXPECT_EQ(corp->ticker, "CRP");
    EXPECT_FALSE(parse_name_holder(R"({"error":"Type not found!"})"));
    EXPECT_FALSE(parse_ticker_name_holder(R"({"name":"Corp"})"));
    EXPECT_FALSE(parse_ticker_name_holder(R"({"name":"Corp","ticker":null})"));
}

TEST(IdResponse, CharactersOrNone) {
    auto r = parse_id_response(
        R"({"characters":[{"id":1,"name":"A"},{"id":2,"name":"B"}],"systems":[{"id":3,"name":"Jita"}]})");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->characters.size(), 2u);
    EXPECT_EQ(r->characters[1].id, 2u);
    EXPECT_EQ(r->characters[1].name, "B");
    // An object without a characters key means that no name matched, so it reads as an empty list
    // and not as an error.
    auto none = parse_id_response("{}");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->characters.empty());
    // The two literals in the middle have no comma between them, so the compiler joins them into
    // one text: an error object followed by a stray x. The others are a character without a name
    // and a list where an object is needed.
    for (const char* bad : {R"({"characters":[{"id":1}]})", R"({"error":"Invalid search!"})" "x", "[]"})
        EXPECT_FALSE(parse_id_response(bad)) << bad;
}

TEST(ApiRecords, KillmailHashIsFortyHexadecimalCharacters) {
    // Ten digits, six lower-case letters, six capitals, ten digits, six letters and two digits
    // make 40, so both cases of letters are covered.
    const std::string forty = "0123456789abcdefABCDEF0123456789abcdef01";
    EXPECT_TRUE(is_killmail_hash(forty));
    // The first three have the lengths 0, 39 and 41. The rest are 40 long, so just their
    // characters can give them away: g follows f, the last valid letter, and the slash comes right
    // before 0 in ASCII.
    for (const std::string& bad : {std::string(), forty.substr(1), forty + "0", forty.substr(1) + "g",
                                   forty.substr(1) + "/", forty.substr(2) + ".."})
        EXPECT_FALSE(is_killmail_hash(bad)) << bad;
    // With 39 letters and a zero character the length is right, so the check has to look at the
    // last character too. The string is built in two parts because a literal would end at the
    // zero.
    EXPECT_FALSE(is_killmail_hash(std::string(39, 'a') + std::string(1, '\0')));
}

// The hash becomes part of the request's path, where slashes and dots would lead to a different
// address. It is therefore checked before sending: the error is of kind Request, and the fake
// client has seen no URL.
TEST(ApiRecords, FetchKillmailSendsNothingForABadHash) {
    testing::FakeHttp http;
    const Endpoints ep{"https://esi.test", "https://zkill.test", "agent"};
    auto mail = fetch_killmail(http, ep, 7, "abc/../../x");
    ASSERT_FALSE(mail);
    EXPECT_EQ(mail.error().kind, ApiError::Kind::Request);
    EXPECT_TRUE(http.urls().empty());
}

}  // namespace
}  // namespace vigilor
