// "threat.conf": its exact written form, what reads, and what is replaced by the defaults.
#include <gtest/gtest.h>

#include "core/store/configuration_file.hpp"
#include "core/scratch_dir.hpp"

using namespace vigilor;
using vigilor::testing::golden;
using vigilor::testing::replaced;
using vigilor::testing::ScratchDir;

namespace {

Configuration positioned() {
    Configuration c;
    c.start_position = std::pair<uint16_t, uint16_t>{10, 20};
    c.width = 1024;
    c.height = 333;
    c.on_top = false;
    c.multi_threaded = false;
    c.show_ignored = true;
    c.column_alliance = false;
    c.column_faction = false;
    return c;
}

}  // namespace

TEST(ConfigurationText, WrittenFormIsExact) {
    EXPECT_EQ(configuration_text(default_configuration()), golden("threat_default.conf"));
    EXPECT_EQ(configuration_text(positioned()), golden("threat_position.conf"));
    EXPECT_EQ(parse_configuration(golden("threat_position.conf")), positioned());
}

// "arrivals_first" follows the original twenty keys; a file written before it existed reads
// with it off, and the twenty-value array form stays twenty values.
TEST(ConfigurationText, ArrivalsFirstIsAnOptionalKeyAfterTheOriginalTwenty) {
    const std::string base = golden("threat_position.conf");
    const std::string before =
        replaced(replaced(replaced(base, ",\n  \"arrivals_first\": false", ""), ",\n  \"show_local_strip\": true", ""),
                 ",\n  \"column_faction\": false", "");
    EXPECT_EQ(parse_configuration(before), positioned());

    Configuration on = positioned();
    on.arrivals_first = true;
    const std::string text = configuration_text(on);
    EXPECT_EQ(text, replaced(base, R"("arrivals_first": false)", R"("arrivals_first": true)"));
    EXPECT_EQ(parse_configuration(text), on);

    for (const char* bad : {"null", "1", "\"true\""})
        EXPECT_FALSE(parse_configuration(
            replaced(base, "\"arrivals_first\": false", std::string("\"arrivals_first\": ") + bad)))
            << bad;
    EXPECT_FALSE(parse_configuration(replaced(base, "\n}", ",\n  \"arrivals_first\": true\n}")));  // given twice

    const auto array_form = parse_configuration(
        "[null, 720, 200, true, true, true, true, true, true, false, true, true, true, true, true, true, true, true, true, true]");
    ASSERT_TRUE(array_form);
    Configuration older = default_configuration();
    older.column_faction = false;
    EXPECT_EQ(*array_form, older);
}

// "column_faction" came last: a new file shows the Faction column, an older file without the
// key keeps the columns it had, and the key reads and writes like the other switches.
TEST(ConfigurationText, FactionColumnShownInANewFileHiddenInAnOlderOne) {
    EXPECT_TRUE(default_configuration().column_faction);
    const std::string base = golden("threat_default.conf");
    const auto older = parse_configuration(replaced(base, ",\n  \"column_faction\": true", ""));
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->column_faction);
    EXPECT_EQ(parse_configuration(base), default_configuration());
    EXPECT_FALSE(parse_configuration(replaced(base, "\"column_faction\": true", "\"column_faction\": 1")));
    EXPECT_FALSE(parse_configuration(replaced(base, "\n}", ",\n  \"column_faction\": true\n}")));  // given twice
}

// The clipboard switch and the alert setting follow the strip's switch. A file written before
// they existed reads as it did (watcher off, alerts on hostiles); both round-trip.
TEST(ConfigurationText, ClipboardAndAlertKeysAreOptionalAndRoundTrip) {
    Configuration before = default_configuration();
    before.column_faction = false;  // the file predates the Faction column too
    EXPECT_EQ(parse_configuration(golden("threat_before_alerts.conf")), before);
    EXPECT_FALSE(default_configuration().watch_clipboard);
    EXPECT_EQ(default_configuration().alert_on, AlertOn::Hostile);

    const std::string base = golden("threat_position.conf");
    struct Case {
        bool watch;
        AlertOn alert_on;
        const char* stored;
    };
    for (const Case& c : {Case{true, AlertOn::Off, "off"}, Case{false, AlertOn::NotBlue, "not_blue"},
                          Case{true, AlertOn::Hostile, "hostile"}}) {
        Configuration config = positioned();
        config.watch_clipboard = c.watch;
        config.alert_on = c.alert_on;
        const std::string text = configuration_text(config);
        EXPECT_EQ(text, replaced(replaced(base, "\"watch_clipboard\": false",
                                          std::string("\"watch_clipboard\": ") + (c.watch ? "true" : "false")),
                                 "\"alert_on\": \"hostile\"", std::string("\"alert_on\": \"") + c.stored + "\""));
        EXPECT_EQ(parse_configuration(text), config) << c.stored;
    }
    // Only the three names, as strings; each key once.
    for (const char* bad : {"\"Hostile\"", "\"\"", "1", "true", "null", "[\"off\"]"})
        EXPECT_FALSE(parse_configuration(replaced(base, "\"hostile\"", bad))) << bad;
    EXPECT_FALSE(parse_configuration(replaced(base, "\"watch_clipboard\": false", "\"watch_clipboard\": \"false\"")));
    EXPECT_FALSE(parse_configuration(replaced(base, "\n}", ",\n  \"alert_on\": \"off\"\n}")));
}

// The intel settings follow alert_on. A file written before them reads as their defaults
// (intel off, alerts within five jumps, the panel shown); any folder and channel names
// round-trip, the channels in the order given.
TEST(ConfigurationText, IntelKeysAreOptionalAndRoundTrip) {
    const std::string base = golden("threat_position.conf");
    const std::string defaults = R"("watch_intel": false,
  "chat_logs_dir": "",
  "intel_channels": [],
  "intel_alert_jumps": 5,
  "show_intel": true)";
    EXPECT_EQ(parse_configuration(replaced(base, ",\n  " + defaults, "")), positioned());  // ends at alert_on

    Configuration c = positioned();
    c.watch_intel = true;
    c.chat_logs_dir = "/home/pilot/Documents/EVE/logs/Chat Logs";
    c.intel_channels = {"Delve.imperium", "North \"Intel\" \\ Östlich", "bl.intel"};
    c.intel_alert_jumps = 0;
    c.show_intel = false;
    const std::string text = configuration_text(c);
    EXPECT_EQ(text, replaced(base, defaults, R"("watch_intel": true,
  "chat_logs_dir": "/home/pilot/Documents/EVE/logs/Chat Logs",
  "intel_channels": [
    "Delve.imperium",
    "North \"Intel\" \\ Östlich",
    "bl.intel"
  ],
  "intel_alert_jumps": 0,
  "show_intel": false)"));
    EXPECT_EQ(parse_configuration(text), c);
    c.intel_alert_jumps = 65535;
    EXPECT_EQ(parse_configuration(configuration_text(c)), c);
}

// The map window's keys follow the intel ones: closed and five jumps when missing.
TEST(ConfigurationText, MapKeysAreOptionalAndRoundTrip) {
    const std::string base = golden("threat_position.conf");
    const std::string defaults = ",\n  \"show_map\": false,\n  \"map_jumps\": 5";
    EXPECT_EQ(parse_configuration(replaced(base, defaults, "")), positioned());
    Configuration c = positioned();
    c.show_map = true;
    c.map_jumps = 10;
    const std::string text = configuration_text(c);
    EXPECT_EQ(text, replaced(base, defaults, ",\n  \"show_map\": true,\n  \"map_jumps\": 10"));
    EXPECT_EQ(parse_configuration(text), c);
}

TEST(ConfigurationText, IntelKeysOfAnotherKindAreUnreadable) {
    const std::string base = golden("threat_default.conf");
    const std::pair<std::string, std::string> cases[] = {
        {R"("watch_intel": false)", R"("watch_intel": "yes")"},
        {R"("chat_logs_dir": "")", R"("chat_logs_dir": null)"},
        {R"("intel_channels": [])", R"("intel_channels": "intel")"},
        {R"("intel_channels": [])", R"("intel_channels": [1])"},
        {R"("intel_channels": [])", R"("intel_channels": ["intel", null])"},
        {R"("intel_alert_jumps": 5)", R"("intel_alert_jumps": -1)"},
        {R"("intel_alert_jumps": 5)", R"("intel_alert_jumps": 70000)"},
        {R"("intel_alert_jumps": 5)", R"("intel_alert_jumps": 2.5)"},
        {R"("show_intel": true)", R"("show_intel": 1)"},
        {R"("show_intel": true)", R"("show_intel": true, "show_intel": true)"},
        {R"("show_map": false)", R"("show_map": "no")"},
        {R"("map_jumps": 5)", R"("map_jumps": -1)"},
        {R"("map_jumps": 5)", R"("map_jumps": [5])"},
    };
    for (const auto& [from, to] : cases) EXPECT_FALSE(parse_configuration(replaced(base, from, to))) << to;
}

TEST(ConfigurationText, AcceptedForms) {
    const std::string base = golden("threat_default.conf");
    // Members in any order, unknown keys, start_position missing, compact white space.
    const std::string reordered = R"({"column_alliance":false,"width":1,"height":2,"on_top":true,
        "transparent":true,"allow_zkill":true,"allow_local_db":true,"sound_alerts":true,
        "multi_threaded":true,"show_ignored":false,"use_ticker_names":true,"column_state":true,
        "column_efficiency":true,"column_kills":true,"column_losses":true,"column_ships":true,
        "column_gang":true,"column_seen":true,"column_corp":true,"extra":{"a":[1.5,null]}})";
    const auto c = parse_configuration(reordered);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->start_position);
    EXPECT_EQ(c->width, 1);
    EXPECT_FALSE(c->column_alliance);

    const auto array_form = parse_configuration(
        "[[65535, 0], 0, 65535, true, true, true, true, true, true, false, true,"
        " true, true, true, true, true, true, true, true, false]");
    ASSERT_TRUE(array_form);
    EXPECT_EQ(array_form->start_position, (std::pair<uint16_t, uint16_t>{65535, 0}));
    EXPECT_EQ(array_form->height, 65535);
    EXPECT_FALSE(array_form->column_alliance);

    EXPECT_EQ(parse_configuration(replaced(base, "  \"start_position\": null,\n", "")), default_configuration());

    // A file written before the strip's switch existed reads with the switch on.
    const std::string older = replaced(base, ",\n  \"show_local_strip\": true", "");
    ASSERT_NE(older, base);
    EXPECT_EQ(parse_configuration(older), default_configuration());
    const auto hidden = parse_configuration(replaced(base, "\"show_local_strip\": true", "\"show_local_strip\": false"));
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->show_local_strip);
    EXPECT_FALSE(parse_configuration(replaced(base, "\"show_local_strip\": true", "\"show_local_strip\": 1")));
    EXPECT_FALSE(parse_configuration(
        replaced(base, "\"show_local_strip\": true", "\"show_local_strip\": true, \"show_local_strip\": true")));
}

TEST(ConfigurationText, UnreadableForms) {
    const std::string base = golden("threat_default.conf");
    const std::pair<std::string, std::string> cases[] = {
        {R"("width": 720)", R"("width": 65536)"},
        {R"("width": 720)", R"("width": 720.0)"},
        {R"("width": 720)", R"("width": 7.2e2)"},
        {R"("width": 720)", R"("width": 720.5)"},
        {R"("width": 720)", R"("width": -1)"},
        {R"("width": 720)", R"("width": -0)"},
        {R"("width": 720)", R"("width": "720")"},
        {R"("width": 720)", R"("width": null)"},
        {R"("width": 720,)", ""},
        {R"("width": 720)", R"("width": 720, "width": 720)"},
        {R"("on_top": true)", R"("on_top": 1)"},
        {R"("on_top": true)", R"("on_top": "true")"},
        {R"("on_top": true)", R"("on_top": True)"},
        {R"("start_position": null)", R"("start_position": [10])"},
        {R"("start_position": null)", R"("start_position": [10, 20, 30])"},
        {R"("start_position": null)", R"("start_position": [10, 65536])"},
        {R"("start_position": null)", R"("start_position": [10, -1])"},
        {R"("start_position": null)", R"("start_position": {"x": 1, "y": 2})"},
        {R"("start_position": null)", R"("start_position": null, "start_position": null)"},
        {R"("start_position": null)", R"("x": 1, "x": 2)"},
        {R"(,
  "column_alliance": true)", ""},
        {"\n}", "\n}\n{}"},
        {"\n}", "\n} x"},
        {"\"width\"", "\"wid\xC3\x28th\""},
    };
    for (const auto& [from, to] : cases) {
        EXPECT_FALSE(parse_configuration(replaced(base, from, to))) << to;
    }
    const char* other[] = {
        "", "{", "[]", "null", "{}",
        "[null, 720, 200, true, true, true, true, true, true, false, true, true, true, true, true, true, true, true, true]",
        "[null, 720, 200, true, true, true, true, true, true, false, true, true, true, true, true, true, true, true, true, true, true]",
    };
    for (const char* text : other) EXPECT_FALSE(parse_configuration(text)) << text;
}

TEST(ConfigurationFile, MissingFileWritesTheDefaults) {
    ScratchDir dir;
    ::testing::internal::CaptureStdout();
    const auto c = load_configuration(dir.path());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, default_configuration());
    EXPECT_EQ(dir.read("threat.conf"), golden("threat_default.conf"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"threat.conf"});
}

TEST(ConfigurationFile, UnreadableFileIsKeptThenReplacedByDefaults) {
    ScratchDir dir;
    const std::string bad = replaced(golden("threat_position.conf"), R"(,
  "column_alliance": false)", "");
    dir.write("threat.conf", bad);
    ::testing::internal::CaptureStdout();
    const auto c = load_configuration(dir.path());
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, default_configuration());
    EXPECT_EQ(dir.read("threat.conf"), golden("threat_default.conf"));
    const auto entries = dir.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(out, "kept unreadable threat.conf as " + entries[1] + "\n");
    EXPECT_EQ(dir.read(entries[1]), bad);
}

TEST(ConfigurationFile, ReadFileIsNotRewrittenAndExtraKeysVanishOnSave) {
    ScratchDir dir;
    const std::string with_extra = replaced(golden("threat_position.conf"), "\"width\"", "\"extra\": [1],\n  \"width\"");
    dir.write("threat.conf", with_extra);
    const auto c = load_configuration(dir.path());
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, positioned());
    EXPECT_EQ(dir.read("threat.conf"), with_extra);
    ASSERT_TRUE(save_configuration(dir.path(), *c));
    EXPECT_EQ(dir.read("threat.conf"), golden("threat_position.conf"));  // start_position kept
}

TEST(ConfigurationFile, DefaultsThatCannotBeWrittenFailWithTheSystemText) {
    ScratchDir dir;
    const auto c = load_configuration(dir / "no-such-directory");
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error(), "No such file or directory");
}
