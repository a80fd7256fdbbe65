// "threat.conf": its exact written form, what reads, and what is replaced by the defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/store/configuration_file.hpp"
#include "core/scratch_dir.hpp"

using namespace vigilor;
using vigilor::testing::golden;
using vigilor::testing::replaced;
using vigilor::testing::ScratchDir;

namespace {

// Each field set here departs from the defaults, for instance width 1024 instead of 720 and
// show_ignored true instead of false. The result has to match threat_position.conf, so the two
// change together.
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

// Writing and reading are each held against the golden file. A plain round trip would not notice a
// mistake made alike in both directions.
TEST(ConfigurationText, WrittenFormIsExact) {
    EXPECT_EQ(configuration_text(default_configuration()), golden("threat_default.conf"));
    EXPECT_EQ(parse_configuration(golden("threat_default.conf")), default_configuration());
    EXPECT_EQ(configuration_text(positioned()), golden("threat_position.conf"));
    EXPECT_EQ(parse_configuration(golden("threat_position.conf")), positioned());
}

namespace {

// The keys that came after the original twenty, in their order in the file. A file written
// before a key existed reads with the value it had then; each key reads and writes its values
// in their exact form, refuses values of another kind and may be given once only.
struct KeyValue {
    // JSON text of the value, including line breaks and indentation where the value is an array.
    std::string text;  // as written
    // Puts the same value into a Configuration, so that text and field can be compared.
    std::function<void(Configuration&)> set;
};

// One row for each key. The tests derive their files from threat_position.conf by replacing text,
// so a new key needs a row here as well as a place in the golden files.
struct OptionalKey {
    std::string key;
    // Must match the golden file character for character, or replaced() finds nothing and fails
    // the test.
    std::string stored;  // its value in threat_position.conf
    // This can differ from the default of a new file: column_faction reads as false when absent
    // but starts as true.
    std::function<void(Configuration&)> absent;  // what a file without the key reads as
    std::vector<KeyValue> values;
    // JSON texts of values that make the whole file unreadable, not just this one key.
    std::vector<std::string> wrong;
};

// The list is a function-local static, so each call returns the same vector. The search below
// relies on that: its begin and end iterators come from separate calls.
const std::vector<OptionalKey>& optional_keys() {
    static const std::vector<OptionalKey> keys = {
        {"arrivals_first", "false", [](Configuration& c) { c.arrivals_first = false; },
         {{"true", [](Configuration& c) { c.arrivals_first = true; }}},
         {"null", "1", "\"true\""}},
        {"show_local_strip", "true", [](Configuration& c) { c.show_local_strip = true; },
         {{"false", [](Configuration& c) { c.show_local_strip = false; }}},
         {"1"}},
        // Shown in a new file, hidden in an older one: the columns stay as they were.
        {"column_faction", "false", [](Configuration& c) { c.column_faction = false; },
         {{"true", [](Configuration& c) { c.column_faction = true; }}},
         {"1"}},
        {"watch_clipboard", "false", [](Configuration& c) { c.watch_clipboard = false; },
         {{"true", [](Configuration& c) { c.watch_clipboard = true; }}},
         {"\"false\""}},
        // Only the three names, as strings.
        {"alert_on", "\"hostile\"", [](Configuration& c) { c.alert_on = AlertOn::Hostile; },
         {{"\"off\"", [](Configuration& c) { c.alert_on = AlertOn::Off; }},
          {"\"not_blue\"", [](Configuration& c) { c.alert_on = AlertOn::NotBlue; }},
          {"\"hostile\"", [](Configuration& c) { c.alert_on = AlertOn::Hostile; }}},
         {"\"Hostile\"", "\"\"", "1", "true", "null", "[\"off\"]"}},
        {"watch_intel", "false", [](Configuration& c) { c.watch_intel = false; },
         {{"true", [](Configuration& c) { c.watch_intel = true; }}},
         {"\"yes\""}},
        {"chat_logs_dir", "\"\"", [](Configuration& c) { c.chat_logs_dir.clear(); },
         {{"\"/home/pilot/Documents/EVE/logs/Chat Logs\"",
           [](Configuration& c) { c.chat_logs_dir = "/home/pilot/Documents/EVE/logs/Chat Logs"; }}},
         {"null"}},
        // Any channel names, in the order given.
        {"intel_channels", "[]", [](Configuration& c) { c.intel_channels.clear(); },
         {{"[\n    \"Delve.imperium\",\n    \"North \\\"Intel\\\" \\\\ Östlich\",\n    \"bl.intel\"\n  ]",
           [](Configuration& c) { c.intel_channels = {"Delve.imperium", "North \"Intel\" \\ Östlich", "bl.intel"}; }}},
         {"\"intel\"", "[1]", "[\"intel\", null]"}},
        {"intel_alert_jumps", "5", [](Configuration& c) { c.intel_alert_jumps = 5; },
         {{"0", [](Configuration& c) { c.intel_alert_jumps = 0; }},
          {"65535", [](Configuration& c) { c.intel_alert_jumps = 65535; }}},
         {"-1", "70000", "2.5"}},
        {"show_intel", "true", [](Configuration& c) { c.show_intel = true; },
         {{"false", [](Configuration& c) { c.show_intel = false; }}},
         {"1"}},
        {"show_map", "false", [](Configuration& c) { c.show_map = false; },
         {{"true", [](Configuration& c) { c.show_map = true; }}},
         {"\"no\""}},
        {"map_jumps", "5", [](Configuration& c) { c.map_jumps = 5; },
         {{"10", [](Configuration& c) { c.map_jumps = 10; }}},
         {"-1", "[5]"}},
    };
    return keys;
}

// Gives, for example, "map_jumps": 5 without comma or indentation; callers add the ",\n  " that
// stands before a member in the file.
std::string member(const std::string& key, const std::string& value) { return "\"" + key + "\": " + value; }

}  // namespace

// Takes each row of the table through the same steps: the written form of each value, its reading
// back, a file without the key, the refused values and the key given twice.
TEST(ConfigurationText, KeysAfterTheOriginalTwenty) {
    const std::string base = golden("threat_position.conf");
    for (const OptionalKey& k : optional_keys()) {
        SCOPED_TRACE(k.key);
        for (const KeyValue& v : k.values) {
            SCOPED_TRACE(v.text);
            // Starts afresh for each value, so that one value's change does not carry over to the
            // next.
            Configuration c = positioned();
            v.set(c);
            const std::string text = configuration_text(c);
            // Exactly one member may differ from the golden file. With map_jumps set to 10, the
            // expected text is the base with "map_jumps": 5 turned into "map_jumps": 10, and
            // everything around it is unchanged.
            EXPECT_EQ(text, replaced(base, member(k.key, k.stored), member(k.key, v.text)));
            EXPECT_EQ(parse_configuration(text), c);
            // The same file written before the key existed.
            Configuration older = c;
            // Starts from the changed configuration and puts back only this key's old meaning:
            // with show_map set to true, the file without the key must read as false.
            k.absent(older);
            // The comma before the member goes with it, which keeps the rest valid JSON. This
            // works because none of these keys is the first member of the object.
            EXPECT_EQ(parse_configuration(replaced(text, ",\n  " + member(k.key, v.text), "")), older);
        }
        // Each bad value takes the place of the stored one. For intel_alert_jumps, 70000 is
        // refused while 65535, the largest 16-bit value, is among the accepted ones.
        for (const std::string& bad : k.wrong)
            EXPECT_FALSE(parse_configuration(replaced(base, member(k.key, k.stored), member(k.key, bad)))) << bad;
        // "\n}" matches the brace in the first column that closes the file. The repeated member
        // has the same value as the first, so the refusal is about the repetition and not about a
        // conflict.
        EXPECT_FALSE(parse_configuration(replaced(base, "\n}", ",\n  " + member(k.key, k.stored) + "\n}")))
            << "given twice";
    }
}

// Files of earlier versions, without the keys that came later (or without some of them).
TEST(ConfigurationText, OlderFilesReadWithTheValuesOfTheirTime) {
    const std::string base = golden("threat_position.conf");
    // Each row is a group of keys taken out together; the first row holds all twelve keys of the
    // table.
    const std::vector<std::vector<std::string>> missing = {
        {"arrivals_first", "show_local_strip", "column_faction", "watch_clipboard", "alert_on", "watch_intel",
         "chat_logs_dir", "intel_channels", "intel_alert_jumps", "show_intel", "show_map", "map_jumps"},
        {"arrivals_first", "show_local_strip", "column_faction"},
        {"watch_intel", "chat_logs_dir", "intel_channels", "intel_alert_jumps", "show_intel"},
        {"show_map", "map_jumps"},
    };
    for (const auto& keys : missing) {
        // Text and expectation are changed side by side, one key at a time: the member leaves the
        // text, and the field takes the value that an absent key stands for.
        std::string text = base;
        Configuration expected = positioned();
        for (const std::string& key : keys) {
            const auto k = std::find_if(optional_keys().begin(), optional_keys().end(),
                                        [&](const OptionalKey& o) { return o.key == key; });
            // Stops on a name that the table lacks, before the iterator is dereferenced.
            ASSERT_NE(k, optional_keys().end()) << key;
            text = replaced(text, ",\n  " + member(k->key, k->stored), "");
            k->absent(expected);
        }
        // The message names the first key and counts the others, as in "arrivals_first and 11
        // more".
        EXPECT_EQ(parse_configuration(text), expected) << keys.front() << " and " << keys.size() - 1 << " more";
    }

    // The defaults of a new file: the Faction column shown, no watcher, alerts on hostiles.
    EXPECT_TRUE(default_configuration().column_faction);
    EXPECT_FALSE(default_configuration().watch_clipboard);
    EXPECT_EQ(default_configuration().alert_on, AlertOn::Hostile);
    // A file written before the clipboard and alert keys (and the Faction column).
    Configuration before_alerts = default_configuration();
    // This is the one field where a new file and an older one differ; the other later keys have
    // defaults equal to what their absence means.
    before_alerts.column_faction = false;
    EXPECT_EQ(parse_configuration(golden("threat_before_alerts.conf")), before_alerts);
    // The twenty-value array form stays twenty values.
    const auto array_form = parse_configuration(
        "[null, 720, 200, true, true, true, true, true, true, false, true, true, true, true, true, true, true, true, true, true]");
    ASSERT_TRUE(array_form);
    // The array has no place for the later keys, so they get the same values as in an object that
    // lacks them.
    EXPECT_EQ(*array_form, before_alerts);
}

TEST(ConfigurationText, AcceptedForms) {
    const std::string base = golden("threat_default.conf");
    // Members in any order, unknown keys, start_position missing, compact white space.
    const std::string reordered = R"({"column_alliance":false,"width":1,"height":2,"on_top":true,
        "transparent":true,"allow_zkill":true,"allow_local_db":true,"sound_alerts":true,
        "multi_threaded":true,"show_ignored":false,"use_ticker_names":true,"column_state":true,
        "column_efficiency":true,"column_kills":true,"column_losses":true,"column_ships":true,
        "column_gang":true,"column_seen":true,"column_corp":true,"extra":{"a":[1.5,null]}})";
    // This text also leaves out all of the later keys, and the nested value of "extra" is passed
    // over.
    const auto c = parse_configuration(reordered);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->start_position);
    EXPECT_EQ(c->width, 1);
    EXPECT_FALSE(c->column_alliance);

    // The numbers stand at the ends of the 16-bit range. The values go by position: the second is
    // the width, the third the height, and the twentieth is column_alliance, here false.
    const auto array_form = parse_configuration(
        "[[65535, 0], 0, 65535, true, true, true, true, true, true, false, true,"
        " true, true, true, true, true, true, true, true, false]");
    ASSERT_TRUE(array_form);
    EXPECT_EQ(array_form->start_position, (std::pair<uint16_t, uint16_t>{65535, 0}));
    EXPECT_EQ(array_form->height, 65535);
    EXPECT_FALSE(array_form->column_alliance);

    // Leaving out start_position means the same as null.
    EXPECT_EQ(parse_configuration(replaced(base, "  \"start_position\": null,\n", "")), default_configuration());

}

// Each case makes one change to a file that is otherwise readable, so the refusal comes from that
// change.
TEST(ConfigurationText, UnreadableForms) {
    const std::string base = golden("threat_default.conf");
    // Sizes must be written as plain whole numbers from 0 to 65535. 65536 is one too many, and
    // 720.0 and 7.2e2 are refused although both equal 720. start_position may be missing, so the
    // case with "x" twice fails because of the repeated unknown key, not because of the member it
    // displaces.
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
    // The two long arrays hold nineteen and twenty-one values, one on each side of the accepted
    // length.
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
    // A missing file is the normal first start, so nothing is reported.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, default_configuration());
    EXPECT_EQ(dir.read("threat.conf"), golden("threat_default.conf"));
    // The single entry shows that neither a temporary nor a kept copy is left beside the new file.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"threat.conf"});
}

TEST(ConfigurationFile, UnreadableFileIsKeptThenReplacedByDefaults) {
    ScratchDir dir;
    // column_alliance is required, unlike the later keys, so a file without it is unreadable as a
    // whole.
    const std::string bad = replaced(golden("threat_position.conf"), R"(,
  "column_alliance": false)", "");
    dir.write("threat.conf", bad);
    ::testing::internal::CaptureStdout();
    const auto c = load_configuration(dir.path());
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(c);
    // None of the readable values are rescued: width 1024 from the old file gives way to 720.
    EXPECT_EQ(*c, default_configuration());
    EXPECT_EQ(dir.read("threat.conf"), golden("threat_default.conf"));
    const auto entries = dir.entries();
    ASSERT_EQ(entries.size(), 2u);
    // entries() sorts, and the plain name comes before the longer name that starts with it, so the
    // kept copy is the second entry.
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
    // Loading leaves the file as it found it, unknown key included; only the explicit save below
    // writes it anew.
    EXPECT_EQ(dir.read("threat.conf"), with_extra);
    ASSERT_TRUE(save_configuration(dir.path(), *c));
    // The configuration has no field for "extra", so the saved text is the golden one again.
    EXPECT_EQ(dir.read("threat.conf"), golden("threat_position.conf"));  // start_position kept
}

TEST(ConfigurationFile, DefaultsThatCannotBeWrittenFailWithTheSystemText) {
    ScratchDir dir;
    // The file is missing because its directory is. Writing the defaults then fails, and the
    // caller gets that error instead of a configuration that was never stored.
    const auto c = load_configuration(dir / "no-such-directory");
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error(), "No such file or directory");
}
