/*
 * Checks how read_reports turns one line of intel chat into reports, each with a system, a kind, a
 * gate, pilots, ships and the systems an abbreviation could mean. LINES pairs each message with
 * the parts it should give; describe turns both the reading and the expectation into text, and the
 * two texts are compared. Going through text makes a failure show the whole reading at once, and
 * makes the order of parts and names count. Two further tests cover reading without a ship list
 * and the words that must never name a system.
 */
#include "core/intel/report.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "map_fixture.hpp"

namespace vigilor {
namespace {

using Names = std::vector<std::string>;
using K = ReportKind;

// One part of a message as it should be read; systems by name, nullptr for none.
struct Part {
    // Kept as a name and turned into an id only while a test runs, since id_of reports a name the
    // map lacks through a gtest check. Null stands for a report without a system, which can still
    // be a sighting: "MO-" fits four systems and settles on none.
    const char* system;
    ReportKind kind;
    Names pilots = {};
    // The system the gate leads to, not the one it stands in: "Perimeter  Arden Voss on Jita gate"
    // has system Perimeter and gate Jita. With no other system in the line, both fields hold the
    // gate's name.
    const char* gate = nullptr;
    // Spelled as the message has them, not as the ship list does, so "ZXB-VC hecate" expects
    // "hecate". Pilots keep the writer's case in the same way.
    Names ships = {};
    // Every system an abbreviation fits when it fits more than one, in the order read_reports
    // gives them. It stays empty once another word names the system: "MO-  1DQ1-A" is simply
    // 1DQ1-A.
    Names ambiguous = {};
};

struct Line {
    const char* text;
    // In the order the systems first appear. A system named twice has one part that gathers both
    // mentions: "1DQ1-A  Arden Voss  JP4 clr  1DQ1-A  Kel Marrow" gives 1DQ1-A with both pilots,
    // then JP4-AA.
    std::vector<Part> parts;
};

// The switch has no default, so a compiler that checks enum switches can point out a new kind that
// has no word here. The return after it serves values outside the enum.
const char* kind_name(ReportKind kind) {
    switch (kind) {
    case K::Nothing: return "nothing";
    case K::Sighting: return "sighting";
    case K::Clear: return "clear";
    case K::Question: return "question";
    }
    return "?";
}

// The bar keeps neighbouring names apart, as a space could not: {"Arden Voss", "Kel"} becomes
// "Arden Voss|Kel", while one pilot called "Arden Voss Kel" has no bar. An empty list gives an
// empty string.
std::string joined(const Names& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : "|") + n;
    return out;
}

// No id shows as "-", and an id the map does not hold as "#" and its number, so a wrong id stays
// visible in the failure text instead of passing for no system.
std::string system_name(std::optional<SystemId> id) {
    if (!id) return "-";
    const SolarSystem* found = game_map().find(*id);
    return found ? found->name : "#" + std::to_string(*id);
}

// Parts as one line of text each, so that a wrong reading shows whole.
std::string describe(const std::vector<IntelReport>& reports) {
    std::string out;
    for (const IntelReport& r : reports) {
        Names ambiguous;
        for (SystemId id : r.ambiguous) ambiguous.push_back(system_name(id));
        // A sighting of two pilots in D-W7F0 reads "[sighting D-W7F0 gate - pilots Arden Voss|Kel
        // Marrow ships  ambiguous ]". Every field is written even when empty, so a value that
        // landed in the wrong field cannot match.
        out += std::string("[") + kind_name(r.kind) + " " + system_name(r.system) + " gate " + system_name(r.gate) +
               " pilots " + joined(r.pilot_candidates) + " ships " + joined(r.ships) + " ambiguous " +
               joined(ambiguous) + "]";
    }
    return out;
}

// Builds real reports from the expected parts and hands them to the other overload, so both sides
// of a comparison go through the same formatting. A field added to IntelReport is compared only
// once it is filled in here and written there.
std::string describe(const std::vector<Part>& parts) {
    std::vector<IntelReport> reports;
    for (const Part& p : parts) {
        IntelReport r;
        // A null name leaves the optional unset, which prints as "-". Calling id_of for it would
        // need a name to look up.
        if (p.system) r.system = id_of(p.system);
        if (p.gate) r.gate = id_of(p.gate);
        r.kind = p.kind;
        r.pilot_candidates = p.pilots;
        r.ships = p.ships;
        for (const std::string& name : p.ambiguous) r.ambiguous.push_back(id_of(name));
        reports.push_back(std::move(r));
    }
    return describe(reports);
}

// A short list is enough for LINES and keeps these readings independent of the carried ship data.
// It holds both Vexor and Vexor Navy Issue, so the longer name must win over the shorter one
// inside it, and Naga, which is also a system. A new ship used in LINES has to be added here, or
// it is expected as a ship but read as a pilot.
const ShipTypeNames& ship_names() {
    static const ShipTypeNames ships = ShipTypeNames::from_names(
        {"Sabre", "Hecate", "Vexor", "Vexor Navy Issue", "Naga", "Svipul", "Loki", "Stratios", "Drake", "Heron"});
    return ships;
}

// A message that says nothing still gives one report, not an empty list; even the empty string
// does. LINES copies this value, so it has to stand above it.
const Part NOTHING{nullptr, K::Nothing};

// Lines as players write them in intel channels, and what each says.
const Line LINES[] = {
    // Linked items are pasted two spaces apart; single spaces join one name's words.
    {"D-W7F0  Arden Voss  Kel Marrow", {{"D-W7F0", K::Sighting, {"Arden Voss", "Kel Marrow"}}}},
    {"d-w7f0  arden voss  kel marrow", {{"D-W7F0", K::Sighting, {"arden voss", "kel marrow"}}}},
    {"Arden Voss  D-W7F0*", {{"D-W7F0", K::Sighting, {"Arden Voss"}}}},
    {"HED-GP  ARDEN VOSS", {{"HED-GP", K::Sighting, {"ARDEN VOSS"}}}},
    {"+3  N-8YET  Arden Voss  Kel Marrow  Tessa Quill",
     {{"N-8YET", K::Sighting, {"Arden Voss", "Kel Marrow", "Tessa Quill"}}}},
    {"Jita*  Arden Voss*  Kel*", {{"Jita", K::Sighting, {"Arden Voss", "Kel"}}}},
    {"Q-JQSG  Arden Voss https://example.org/x  Kel Marrow", {{"Q-JQSG", K::Sighting, {"Arden Voss", "Kel Marrow"}}}},
    {"T5ZI-S  Arden Voss  https://zkillboard.com/character/123/", {{"T5ZI-S", K::Sighting, {"Arden Voss"}}}},
    {"spike in 1DQ1-A.", {{"1DQ1-A", K::Sighting}}},
    {"local spike JP4 +10", {{"JP4-AA", K::Sighting}}},
    {"8QT nv", {{"8QT-H4", K::Sighting}}},
    {"on 1DQ ansi", {{"1DQ1-A", K::Sighting}}},
    // Clears and questions.
    {"N-8YET* clr", {{"N-8YET", K::Clear}}},
    {"N-8YET clear", {{"N-8YET", K::Clear}}},
    {"1DQ1-A cleared", {{"1DQ1-A", K::Clear}}},
    {"Q-JQSG clearing https://example.org/dscan/view/abc", {{"Q-JQSG", K::Clear}}},
    {"Arena clr", {{"Arena", K::Clear}}},
    {"JP4 status?", {{"JP4-AA", K::Question}}},
    {"jp4 stat", {{"JP4-AA", K::Question}}},
    {"jP4 StAtUs?", {{"JP4-AA", K::Question}}},
    {"N-8YET clr?", {{"N-8YET", K::Question}}},
    {"status 1DQ?", {{"1DQ1-A", K::Question}}},
    {"anyone in JP4?", {{"JP4-AA", K::Question}}},
    {"8QT-H4 still camped?", {{"8QT-H4", K::Question}}},
    {"YZ9-F6 ?", {{"YZ9-F6", K::Question}}},
    {"?", {NOTHING}},
    {"clr?", {NOTHING}},
    // Abbreviations: first characters, without the dash, 0 for O; two characters only with a digit.
    {"jp4aa Arden", {{"JP4-AA", K::Sighting, {"Arden"}}}},
    {"0-MC  Arden Voss", {{"O-MCZR", K::Sighting, {"Arden Voss"}}}},
    {"8t  Arden", {{"8TPX-N", K::Sighting, {"Arden"}}}},
    {"zx  Arden", {{nullptr, K::Nothing, {"Arden"}}}},
    {"hed  Arden Voss", {{"HED-GP", K::Sighting, {"Arden Voss"}}}},
    {"nol clr", {{"NOL-M9", K::Clear}}},
    {"D-W7F0  Hed Marrow", {{"D-W7F0", K::Sighting, {"Hed Marrow"}}}},
    {"MO-  Arden Voss",
     {{nullptr, K::Sighting, {"Arden Voss"}, nullptr, {}, {"MO-FIF", "MO-GZ5", "MO-I1W", "MO-YDG"}}}},
    {"1d", {{nullptr, K::Sighting, {}, nullptr, {}, {"1DDR-X", "1DH-SX", "1DQ1-A"}}}},
    {"MO-  1DQ1-A", {{"1DQ1-A", K::Sighting}}},
    // A name written out in full beats what only looks like one; counts, ranges and slang never are.
    {"2-3 reds 1DQ1-A", {{"1DQ1-A", K::Sighting}}},
    {"1-2 neuts still around", {NOTHING}},
    {"3j out  NOL-M9  Kel Marrow", {{"NOL-M9", K::Sighting, {"Kel Marrow"}}}},
    {"5-6 reds in D-W7F0", {{"D-W7F0", K::Sighting}}},
    {"x3 hostiles  T5ZI-S", {{"T5ZI-S", K::Sighting}}},
    {"8j  4-07MU  Tessa Quill  Sabre", {{"4-07MU", K::Sighting, {"Tessa Quill"}, nullptr, {"Sabre"}}}},
    {"PUIG-F 5m ago  Brann Okoro", {{"PUIG-F", K::Sighting, {"Brann Okoro"}}}},
    {"49-U6U  Svipul 1k dps", {{"49-U6U", K::Sighting, {}, nullptr, {"Svipul"}}}},
    {"2h ago  8QT clr", {{"8QT-H4", K::Clear}}},
    {"MJXW-P 10", {{"MJXW-P", K::Sighting}}},
    {"jita  x5", {{"Jita", K::Sighting}}},
    {"+5", {NOTHING}},
    // The salute and chat are never systems.
    {"o7", {NOTHING}},
    {"msg me", {NOTHING}},
    {"xup for fleet", {NOTHING}},
    {"lul", {NOTHING}},
    {"zzz", {NOTHING}},
    {"cut the chatter", {NOTHING}},
    {"nice day son", {NOTHING}},
    {"the red neut in local", {NOTHING}},
    {"barrage in the arenas", {{nullptr, K::Nothing, {"barrage", "arenas"}}}},
    {"Welcome to the intel channel. Report the system and names, no chatter. o7", {NOTHING}},
    // Systems named by an ordinary word or a ship's name, only where nothing else names one.
    {"bar  Arden Voss", {{"Bar", K::Sighting, {"Arden Voss"}}}},
    {"Naga", {{"Naga", K::Sighting}}},
    {"1DQ1-A  Arden Voss  Naga", {{"1DQ1-A", K::Sighting, {"Arden Voss"}, nullptr, {"Naga"}}}},
    {"Exit clr", {{"Exit", K::Clear}}},
    {"pain  Arden Voss", {{"Pain", K::Sighting, {"Arden Voss"}}}},
    {"Toon clr", {{"Toon", K::Clear}}},
    {"D-W7F0  Toon  Arden Voss", {{"D-W7F0", K::Sighting, {"Arden Voss"}}}},
    {"Half  Arden Voss", {{"Half", K::Sighting, {"Arden Voss"}}}},
    {"Van  Arden Voss  1DQ1-A", {{"1DQ1-A", K::Sighting, {"Arden Voss"}}}},
    {"the cat is in my van", {NOTHING}},
    // Names of several words.
    {"Old Man Star  Arden Voss", {{"Old Man Star", K::Sighting, {"Arden Voss"}}}},
    {"Dead End  Arden Voss", {{"Dead End", K::Sighting, {"Arden Voss"}}}},
    {"dead end clr", {{"Dead End", K::Clear}}},
    {"New Eden  Kel Marrow", {{"New Eden", K::Sighting, {"Kel Marrow"}}}},
    {"Dead End  JP4", {{"JP4-AA", K::Sighting}}},
    {"<Arden Voss> D-W7F0", {{"D-W7F0", K::Sighting, {"Arden Voss"}}}},
    // Several parts: each system with the words around it.
    {"1DQ1-A clr  D-W7F0 +3", {{"1DQ1-A", K::Clear}, {"D-W7F0", K::Sighting}}},
    {"1DQ1-A clr  JP4 status?", {{"1DQ1-A", K::Clear}, {"JP4-AA", K::Question}}},
    {"1DQ1-A  Arden Voss  D-W7F0  Kel Marrow",
     {{"1DQ1-A", K::Sighting, {"Arden Voss"}}, {"D-W7F0", K::Sighting, {"Kel Marrow"}}}},
    {"N-8YET clr  Q-JQSG clr", {{"N-8YET", K::Clear}, {"Q-JQSG", K::Clear}}},
    {"cyno up in 4-07  titans  NOL-M9 clr", {{"4-07MU", K::Sighting}, {"NOL-M9", K::Clear}}},
    {"1DQ1-A  Arden Voss  JP4 clr  1DQ1-A  Kel Marrow",
     {{"1DQ1-A", K::Sighting, {"Arden Voss", "Kel Marrow"}}, {"JP4-AA", K::Clear}}},
    {"Kel Marrow 1DQ1-A > JP4", {{"1DQ1-A", K::Sighting, {"Kel Marrow"}}, {"JP4-AA", K::Sighting}}},
    {"clr 1DQ1-A  8QT +2 Arden Voss", {{"1DQ1-A", K::Clear}, {"8QT-H4", K::Sighting, {"Arden Voss"}}}},
    // Ship types are ships, never pilots.
    {"+5  ZXB-VC hecate", {{"ZXB-VC", K::Sighting, {}, nullptr, {"hecate"}}}},
    {"1DQ1-A  Arden Voss  Sabre", {{"1DQ1-A", K::Sighting, {"Arden Voss"}, nullptr, {"Sabre"}}}},
    {"1DQ1-A  Arden Voss sabre", {{"1DQ1-A", K::Sighting, {"Arden Voss"}, nullptr, {"sabre"}}}},
    {"D-W7F0  Vexor Navy Issue  Kel Marrow",
     {{"D-W7F0", K::Sighting, {"Kel Marrow"}, nullptr, {"Vexor Navy Issue"}}}},
    {"Kel Marrow (Loki)  0SHT-A", {{"0SHT-A", K::Sighting, {"Kel Marrow"}, nullptr, {"Loki"}}}},
    // Gates: "X gate" is the gate toward X; a gate alone places the report there.
    {"Jita gate", {{"Jita", K::Sighting, {}, "Jita"}}},
    {"Perimeter  Arden Voss on Jita gate", {{"Perimeter", K::Sighting, {"Arden Voss"}, "Jita"}}},
    {"Arden Voss on Jita gate  Perimeter", {{"Perimeter", K::Sighting, {"Arden Voss"}, "Jita"}}},
    {"1DQ1-A  Kel Marrow  JP4 gate", {{"1DQ1-A", K::Sighting, {"Kel Marrow"}, "JP4-AA"}}},
    {"on jp4 gate  Arden Voss", {{"JP4-AA", K::Sighting, {"Arden Voss"}, "JP4-AA"}}},
    {"UEJX-G  bubbled on 0SHT gate  +4", {{"UEJX-G", K::Sighting, {}, "0SHT-A"}}},
    // Pilots' names: 3 to 37 characters, at most three words, names' characters only.
    {"Jita  Al", {{"Jita", K::Sighting}}},
    {"Jita  Ann O'Neil-Ray", {{"Jita", K::Sighting, {"Ann O'Neil-Ray"}}}},
    {"Jita  one two three four", {{"Jita", K::Sighting}}},
    {"Jita  Arden_Voss  (Kel)", {{"Jita", K::Sighting, {"Kel"}}}},
    {"Jita  Arden Voss  Arden Voss", {{"Jita", K::Sighting, {"Arden Voss"}}}},
    {"Jita  Abcdefghijklmnopqrst Abcdefghijklmnopqrst", {{"Jita", K::Sighting}}},
    {"", {NOTHING}},
};

// Each row is read with the ship list and compared as text. A new row needs the double spaces that
// part pasted names: "Arden Voss  Kel Marrow" is two pilots, while "one two three four" with
// single spaces is one name of too many words and is dropped.
TEST(IntelReport, ReadsLinesAsTheirWritersMeanThem) {
    int right = 0;
    for (const Line& line : LINES) {
        const std::string read = describe(read_reports(line.text, game_map(), &ship_names()));
        const std::string meant = describe(line.parts);
        EXPECT_EQ(read, meant) << line.text;
        // Adds one when the texts match. The EXPECT above does not stop the loop, so the printed
        // total covers the whole table; it is for information and decides nothing.
        right += read == meant;
    }
    std::printf("intel lines read as meant: %d of %zu\n", right, std::size(LINES));
}

// The ship list is optional. Without it nothing tells Sabre from a pilot, so it stays among the
// candidates after Arden Voss and the ships remain empty.
TEST(IntelReport, TakesShipNamesForPilotsWithoutAShipList) {
    const auto reports = read_reports("D-W7F0  Arden Voss  Sabre", game_map());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].pilot_candidates, (Names{"Arden Voss", "Sabre"}));
    EXPECT_TRUE(reports[0].ships.empty());
}

// A stop word alone must give one report with neither system nor pilot. The last loop holds the
// reverse: a stop word equal to a system's name would hide that system, so ordinary words that are
// systems, such as Bar and Exit, cannot join the list and are weighed against the rest of the line
// instead.
TEST(IntelReport, NeverTakesAStopWordForASystem) {
    for (const char* word : {"the", "gate", "clr", "clear", "nv", "status", "stat", "red", "blue", "neut",
                             "hostile", "in", "on", "at", "to", "from", "local", "spike", "bubble", "camp",
                             "msg", "xup", "lul", "zzz", "cut", "day", "son", "o7"}) {
        EXPECT_TRUE(is_intel_stop_word(word)) << word;
        const auto reports = read_reports(word, game_map());
        // Has to be an ASSERT, because the next checks read the first report and an empty list has
        // none.
        ASSERT_EQ(reports.size(), 1u) << word;
        EXPECT_EQ(reports[0].system, std::nullopt) << word;
        EXPECT_TRUE(reports[0].pilot_candidates.empty()) << word;
    }
    // No system of the map hides behind one.
    for (const SolarSystem& s : game_map().systems()) EXPECT_FALSE(is_intel_stop_word(s.name)) << s.name;
}

}  // namespace
}  // namespace vigilor
