/*
 * Checks the pure parsing steps for chat logs on fixed input, with no file opened: the file name,
 * the decoding of a UTF-16 line, the split of a message line and the header block. The first three
 * are tables whose rows pair an input with the expected result, rejected input included. The
 * header test instead feeds one stateful parser line by line, then uses what it gathered to tell
 * Local logs from others.
 */
#include "platform/chatlogs/chat_log_format.hpp"

#include <gtest/gtest.h>

#include "chatlogs/log_files.hpp"

namespace vigilor::chatlogs {
namespace {

using namespace std::chrono;
using testing::utf16;

// Takes the fields as UTC, with no time zone applied, so the expected times don't depend on the
// machine's zone.
Clock::time_point at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(ChatLogFileName, Table) {
    struct Case {
        const char* name;
        bool ok;
        const char* channel;
        std::uint64_t id;
    };
    // The date, time and id are the last fields, so underscores before them belong to the channel:
    // "My Corp_Intel 2" stays whole.
    const Case cases[] = {
        {"Local_20261217_110512_2112345678.txt", true, "Local", 2112345678},
        {"delve.intel_20261217_110512_2112345678.txt", true, "delve.intel", 2112345678},
        {"My Corp_Intel 2_20261217_110512_93000001.txt", true, "My Corp_Intel 2", 93000001},
        {"a_b_20261217_110512.txt", true, "a_b", 0},  // very old clients: no character id
        {"Local_20261217_110512.txt", true, "Local", 0},
        {"Local_20261217_110512_2112345678.log", false, "", 0},
        {"_20261217_110512_1.txt", false, "", 0},
        {"Local_2026121_110512_1.txt", false, "", 0},
        {"Local_20261317_110512_1.txt", false, "", 0},  // month 13
        {"Local_20261217_250512_1.txt", false, "", 0},  // hour 25
        {"Local_10270101_110512_1.txt", false, "", 0},  // a year the clock cannot hold
        {"Local_20261217_11051x_1.txt", false, "", 0},
        {"notes.txt", false, "", 0},
        {".txt", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_log_file_name(c.name);
        // An assertion, not an expectation: a mismatch ends the test before an empty result is
        // dereferenced below.
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(parsed->channel, c.channel);
        EXPECT_EQ(parsed->character_id, c.id);
        // Each accepted row carries the stamp 20261217_110512, so one expected time serves them
        // all.
        EXPECT_EQ(parsed->session, at(2026, 12, 17, 11, 5, 12));
    }
}

TEST(ChatLogText, Utf16LinesTable) {
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const std::string mark = "\xFF\xFE";
    // Marks at the start and a CR at the end are dropped, and a surrogate without its partner
    // becomes U+FFFD (EF BF BD). The rows with zero bytes pass their length, as the string would
    // otherwise end at the first zero. The literal is split before "a" because that letter would
    // be read as another hex digit of \xD8.
    const Case cases[] = {
        {mark + utf16("Local\r"), "Local"},
        {mark + mark + utf16("two marks"), "two marks"},
        {utf16("no mark, no CR"), "no mark, no CR"},
        {mark + utf16("Chatkanal ge\xC3\xA4ndert zu Lokal: Gro\xC3\x9F\xC3\xBC\xC3\x9F\r"),
         "Chatkanal ge\xC3\xA4ndert zu Lokal: Gro\xC3\x9F\xC3\xBC\xC3\x9F"},
        {utf16("\xE2\x82\xAC \xF0\x9F\x9A\x80"), "\xE2\x82\xAC \xF0\x9F\x9A\x80"},  // euro, a rocket (a pair)
        {std::string("\x00\xD8" "a\x00", 4), "\xEF\xBF\xBD" "a"},                    // a lone high surrogate
        {std::string("\x00\xDC", 2), "\xEF\xBF\xBD"},                                 // a lone low one
        {std::string(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(utf16le_line_to_utf8(c.bytes), c.utf8) << c.utf8;
}

TEST(ChatLogText, MessageLinesTable) {
    struct Case {
        const char* line;
        bool ok;
        const char* author;
        const char* text;
    };
    // The first arrow ends the author, so "A > b > c" gives the text "b > c". Spaces inside the
    // text are kept, and an arrow with nothing after it gives an empty text, not a failure.
    const Case cases[] = {
        {"[ 2026.12.17 11:05:14 ] Arden Voss > D-W7F0  Kel Marrow", true, "Arden Voss", "D-W7F0  Kel Marrow"},
        {"[ 2026.12.17 11:05:14 ] EVE System > Channel changed to Local : 1DQ1-A*", true, "EVE System",
         "Channel changed to Local : 1DQ1-A*"},
        {"[ 2026.12.17 11:05:14 ] A > b > c", true, "A", "b > c"},
        {"[ 2026.12.17 11:05:14 ] Quiet One >", true, "Quiet One", ""},
        {"[ 2026.12.17 11:05:14 ] no arrow here", false, "", ""},
        {"[ 2026.13.17 11:05:14 ] A > b", false, "", ""},
        {"[ 9999.12.31 23:59:59 ] A > b", false, "", ""},  // beyond the clock
        {"[ 2026.12.17 11:05 ] A > b", false, "", ""},
        {"  Channel ID:      local", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto m = parse_log_line(c.line);
        ASSERT_EQ(m.has_value(), c.ok);
        if (!c.ok) continue;
        // The accepted rows share one time stamp; a new row with another would need its own
        // expected time.
        EXPECT_EQ(m->time, at(2026, 12, 17, 11, 5, 14));
        EXPECT_EQ(m->author, c.author);
        EXPECT_EQ(m->text, c.text);
    }
}

TEST(ChatLogText, HeaderBetweenTheRules) {
    HeaderParser p;
    const char* lines[] = {"", "---------------------------------------------------------------",
                           "  Channel ID:      local", "  Channel Name:    Local", "  Listener:        Mark Ashford",
                           "  Session started: 2026.12.17 11:05:12",
                           "---------------------------------------------------------------"};
    // feed() returns true only for the rule that closes the header: of the seven lines here that
    // is index 6, while the opening rule at index 1 still gives false.
    for (std::size_t i = 0; i < std::size(lines); ++i) EXPECT_EQ(p.feed(lines[i]), i + 1 == std::size(lines)) << i;
    EXPECT_EQ(p.header().channel_id, "local");
    EXPECT_EQ(p.header().channel_name, "Local");
    EXPECT_EQ(p.header().listener, "Mark Ashford");
    // This header marks the log as Local whatever channel the file name gives; with an empty
    // header, as in the next two checks, the file name's channel decides.
    EXPECT_TRUE(is_local_log(p.header(), "whatever"));
    EXPECT_TRUE(is_local_log(LogHeader{}, "Local"));
    EXPECT_TRUE(is_local_log(LogHeader{}, "Lokal"));
    EXPECT_FALSE(is_local_log(LogHeader{"-12345", "delve.intel", "x"}, "delve.intel"));
}

}  // namespace
}  // namespace vigilor::chatlogs
