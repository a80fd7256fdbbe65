// The one trim of plain text: ASCII white space off both ends, nothing else.
#include <gtest/gtest.h>

#include <string_view>

#include "core/records/text.hpp"

using namespace vigilor;

TEST(Trim, AsciiWhiteSpaceAtEitherEndOnly) {
    const struct {
        std::string_view text;
        std::string_view trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"delve.intel", "delve.intel"},
        {"  delve.intel\t", "delve.intel"},
        {"\r\n  Channel Name:    Local  \r\n", "Channel Name:    Local"},  // inner runs stay
        {"x", "x"},
        {" x ", "x"},
        {"\xC2\xA0" "Alpha\xC2\xA0", "\xC2\xA0" "Alpha\xC2\xA0"},  // U+00A0 is no ASCII white space
        {"1DQ1-A* ", "1DQ1-A*"},
        {std::string_view("\0a\0", 3), std::string_view("\0a\0", 3)},  // a NUL is not white space
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.text), c.trimmed) << "\"" << c.text << "\"";
}

// The result is a view into the text given, never a copy.
TEST(Trim, ViewsIntoTheGivenText) {
    const std::string_view text = "  Local  ";
    const std::string_view trimmed = trim(text);
    EXPECT_EQ(trimmed.data(), text.data() + 2);
    EXPECT_EQ(trimmed.size(), 5u);
}
