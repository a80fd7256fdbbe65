#include "core/intel/report.hpp"

#include <gtest/gtest.h>

#include "map_fixture.hpp"

namespace vigilor {
namespace {

using Names = std::vector<std::string>;
using K = ReportKind;

struct Case {
    const char* text;
    const char* system;  // nullptr: none
    const char* gate;    // nullptr: none
    ReportKind kind;
    Names pilots;
};

std::optional<SystemId> named(const char* name) {
    if (!name) return std::nullopt;
    return id_of(name);
}

TEST(IntelReport, ReadsMessagesAsPlayersWriteThem) {
    const Case cases[] = {
        // Linked items are pasted two spaces apart; single spaces join one name's words.
        {"D-W7F0  Arden Voss  Kel Marrow", "D-W7F0", nullptr, K::Sighting, {"Arden Voss", "Kel Marrow"}},
        {"d-w7f0  arden voss  kel marrow", "D-W7F0", nullptr, K::Sighting, {"arden voss", "kel marrow"}},
        {"Arden Voss  D-W7F0*", "D-W7F0", nullptr, K::Sighting, {"Arden Voss"}},
        {"N-8YET* clr", "N-8YET", nullptr, K::Clear, {}},
        {"N-8YET clear", "N-8YET", nullptr, K::Clear, {}},
        {"+5  ZXB-VC hecate", "ZXB-VC", nullptr, K::Sighting, {"hecate"}},
        {"on 1DQ ansi", "1DQ1-A", nullptr, K::Sighting, {"ansi"}},
        {"Q-JQSG clearing https://example.org/dscan/view/abc", "Q-JQSG", nullptr, K::Clear, {}},
        {"Q-JQSG  Arden Voss https://example.org/x  Kel Marrow", "Q-JQSG", nullptr, K::Sighting,
         {"Arden Voss", "Kel Marrow"}},
        {"JP4 status?", "JP4-AA", nullptr, K::Question, {}},
        {"jp4 stat", "JP4-AA", nullptr, K::Question, {}},
        {"N-8YET clr?", "N-8YET", nullptr, K::Question, {}},
        {"?", nullptr, nullptr, K::Question, {}},
        {"8QT nv", "8QT-H4", nullptr, K::Sighting, {}},
        // Abbreviations: without the dash, 0 for O, two characters only with a digit.
        {"jp4aa Arden", "JP4-AA", nullptr, K::Sighting, {"Arden"}},
        {"0-MC  Arden Voss", "O-MCZR", nullptr, K::Sighting, {"Arden Voss"}},
        {"8t  Arden", "8TPX-N", nullptr, K::Sighting, {"Arden"}},
        {"zx  Arden", nullptr, nullptr, K::Nothing, {"Arden"}},
        {"hed  Arden Voss", "HED-GP", nullptr, K::Sighting, {"Arden Voss"}},
        // Letters alone abbreviate only when nothing else names a system.
        {"D-W7F0  Hed Marrow", "D-W7F0", nullptr, K::Sighting, {"Hed Marrow"}},
        // Gates: the hostile is where the other system is; a gate alone places it there.
        {"Jita gate", "Jita", "Jita", K::Sighting, {}},
        {"Perimeter  Arden Voss on Jita gate", "Perimeter", "Jita", K::Sighting, {"Arden Voss"}},
        {"Arden Voss on Jita gate  Perimeter", "Perimeter", "Jita", K::Sighting, {"Arden Voss"}},
        {"1DQ1-A  Kel Marrow  JP4 gate", "1DQ1-A", "JP4-AA", K::Sighting, {"Kel Marrow"}},
        // Ordinary words that are or begin systems: a whole word only, never a stop word.
        {"bar  Arden Voss", "Bar", nullptr, K::Sighting, {"Arden Voss"}},
        {"Arena clr", "Arena", nullptr, K::Clear, {}},
        {"barrage in the arenas", nullptr, nullptr, K::Nothing, {"barrage", "arenas"}},
        {"the red neut in local", nullptr, nullptr, K::Nothing, {}},
        {"Old Man Star  Arden Voss", "Old Man Star", nullptr, K::Sighting, {"Arden Voss"}},
        {"jita  x5", "Jita", nullptr, K::Sighting, {}},
        // Names: 3 to 37 characters, at most three words, names' characters only.
        {"Jita  Al", "Jita", nullptr, K::Sighting, {}},
        {"Jita  Ann O'Neil-Ray", "Jita", nullptr, K::Sighting, {"Ann O'Neil-Ray"}},
        {"Jita  one two three four", "Jita", nullptr, K::Sighting, {}},
        {"Jita  Arden_Voss  (Kel)", "Jita", nullptr, K::Sighting, {}},
        {"Jita  Arden Voss  Arden Voss", "Jita", nullptr, K::Sighting, {"Arden Voss"}},
        {"Jita*  Arden Voss*  Kel*", "Jita", nullptr, K::Sighting, {"Arden Voss", "Kel"}},
        {"Jita  Abcdefghijklmnopqrst Abcdefghijklmnopqrst", "Jita", nullptr, K::Sighting, {}},
        {"", nullptr, nullptr, K::Nothing, {}},
        {"o7", nullptr, nullptr, K::Nothing, {}},
    };
    for (const Case& c : cases) {
        const IntelReport r = read_report(c.text, game_map());
        SCOPED_TRACE(c.text);
        EXPECT_EQ(r.system, named(c.system));
        EXPECT_EQ(r.gate, named(c.gate));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.pilot_candidates, c.pilots);
        EXPECT_TRUE(r.ambiguous.empty());
    }
}

TEST(IntelReport, LeavesAnAbbreviationSeveralSystemsShareToTheCaller) {
    const auto r = read_report("MO-  Arden Voss", game_map());
    EXPECT_EQ(r.system, std::nullopt);
    EXPECT_EQ(r.kind, K::Sighting);
    EXPECT_EQ(r.ambiguous, (std::vector<SystemId>{id_of("MO-FIF"), id_of("MO-GZ5"), id_of("MO-I1W"), id_of("MO-YDG")}));
    EXPECT_EQ(r.pilot_candidates, Names{"Arden Voss"});
    EXPECT_EQ(read_report("1d", game_map()).ambiguous,
              (std::vector<SystemId>{id_of("1DDR-X"), id_of("1DH-SX"), id_of("1DQ1-A")}));
    // Another system named settles it.
    const auto settled = read_report("MO-  1DQ1-A", game_map());
    EXPECT_EQ(settled.system, id_of("1DQ1-A"));
    EXPECT_TRUE(settled.ambiguous.empty());
}

TEST(IntelReport, NeverTakesAStopWordForASystem) {
    for (const char* word : {"the", "gate", "clr", "clear", "nv", "status", "stat", "red", "blue", "neut",
                             "hostile", "in", "on", "at", "to", "from", "local", "spike", "bubble", "camp"}) {
        EXPECT_TRUE(is_intel_stop_word(word)) << word;
        const auto r = read_report(word, game_map());
        EXPECT_EQ(r.system, std::nullopt) << word;
        EXPECT_TRUE(r.pilot_candidates.empty()) << word;
    }
    // No system of the map hides behind one.
    for (const SolarSystem& s : game_map().systems()) EXPECT_FALSE(is_intel_stop_word(s.name)) << s.name;
}

}  // namespace
}  // namespace vigilor
