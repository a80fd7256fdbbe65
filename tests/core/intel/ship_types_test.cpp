/*
 * Checks the ship list: that the text carried in the program parses, and how ShipTypeNames::parse
 * treats lines of a type id, a tab and a name. Parsing gives either the names or an error message,
 * so the tests look at the result before they use it. Lookups are by whole name in any case.
 */
#include "core/intel/ship_types.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/map_data/embedded_ship_types.hpp"

namespace vigilor {
namespace {

TEST(ShipTypeNames, TheCarriedNamesAreTheGamesPublishedShips) {
    const std::string_view text = embedded_ship_types();
    ASSERT_TRUE(text.starts_with("# ")) << "a comment header first";
    EXPECT_NE(text.find("CCP hf."), std::string_view::npos);
    auto ships = ShipTypeNames::parse(text);
    ASSERT_TRUE(ships) << ships.error();
    // The exact count ties this test to the carried text, so replacing that text with another list
    // means changing the number too.
    EXPECT_EQ(ships->size(), 395u);
    for (const char* name : {"Sabre", "sabre", "SABRE", "Vexor Navy Issue", "vexor navy issue", "Hecate", "Rifter",
                             "Avatar", "Nestor"})
        EXPECT_TRUE(ships->contains(name)) << name;
    // Near misses: a name cut short, one with a space after it, and the first two words of a
    // longer name must all fail.
    for (const char* name : {"Arden Voss", "Sabr", "Sabre ", "Vexor Navy", "Jita", ""})
        EXPECT_FALSE(ships->contains(name)) << name;
}

TEST(ShipTypeNames, ReadsCommentsAndLineEndings) {
    // Mixes both line endings, an empty line and a last line with no ending; a carriage return
    // left on a name would make the lookups fail.
    auto ships = ShipTypeNames::parse("# header\r\n\r\n22456\tSabre\r\n17843\tVexor Navy Issue\n35683\tHecate");
    ASSERT_TRUE(ships) << ships.error();
    EXPECT_EQ(ships->size(), 3u);
    EXPECT_TRUE(ships->contains("hecate"));
    EXPECT_TRUE(ships->contains("VEXOR NAVY ISSUE"));
    EXPECT_FALSE(ships->contains("# header"));
}

TEST(ShipTypeNames, RefusesMalformedText) {
    // Two valid lines, so the line added in most rows is the third, as the expected messages say.
    const std::string good = "# ships\n22456\tSabre\n";
    const struct { std::string text; std::string says; } cases[] = {
        {good + "17843\n", "line 3: not two fields"},
        {good + "17843 Vexor Navy Issue\n", "line 3: not two fields"},
        {good + "17843\tVexor\tNavy Issue\n", "line 3: not two fields"},
        {good + "x\tVexor\n", "line 3: not a type id"},
        {good + "\tVexor\n", "line 3: not a type id"},
        {good + "-5\tVexor\n", "line 3: not a type id"},
        {good + "0\tVexor\n", "line 3: not a type id"},
        {good + "17843x\tVexor\n", "line 3: not a type id"},
        {good + "99999999999\tVexor\n", "line 3: not a type id"},
        {good + "17843\t\n", "line 3: no name"},
        {good + "22456\tSabre Two\n", "repeated type id"},
        {good + "17843\tVexor\n22456\tSabre\n", "repeated type id"},
    };
    for (const auto& c : cases) {
        auto parsed = ShipTypeNames::parse(c.text);
        ASSERT_FALSE(parsed) << c.text;
        // Only part of the message is compared, so its wording around that part is free to change.
        EXPECT_NE(parsed.error().find(c.says), std::string::npos) << c.text << ": " << parsed.error();
    }
}

TEST(ShipTypeNames, FromNamesTakesEachOnceInAnyCase) {
    // Unlike parse, which refuses a repeated type id, this drops repeats quietly: three names give
    // a size of 2.
    const ShipTypeNames ships = ShipTypeNames::from_names({"Sabre", "sabre", "Hecate"});
    EXPECT_EQ(ships.size(), 2u);
    EXPECT_TRUE(ships.contains("SABRE"));
    EXPECT_FALSE(ships.contains("Rifter"));
}

}  // namespace
}  // namespace vigilor
