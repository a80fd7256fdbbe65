// The quick reader of pilots.json against the pull reader: what it reads, read in pieces, is
// exactly what the pull reader reads, and whatever it doubts is left to the pull reader.
#include <gtest/gtest.h>

#include "core/store/pilot_read.hpp"
#include "core/store/store_files.hpp"
#include "core/scratch_dir.hpp"

using namespace vigilor;
using vigilor::testing::golden;
using vigilor::testing::replaced;
using vigilor::testing::ScratchDir;

namespace {

struct Quick {
    std::optional<std::vector<Pilot>> pilots;
    std::vector<size_t> done;  // the offsets the reader gave back, in order
};

Quick quick(std::string_view text, size_t piece = pilot_read::PIECE) {
    Quick result;
    std::vector<Pilot> pilots;
    const bool ok = pilot_read::read_quick(
        text, [&](Pilot&& p) { pilots.push_back(std::move(p)); }, [&](size_t n) { result.done.push_back(n); }, piece);
    if (ok) result.pilots = std::move(pilots);
    return result;
}

std::optional<std::vector<Pilot>> pull(std::string_view text) {
    std::vector<Pilot> pilots;
    if (!pilot_read::read_pull(text, [&](Pilot&& p) { pilots.push_back(std::move(p)); })) return std::nullopt;
    return pilots;
}

// Pilots of every shape, names with escapes and wide characters among them; about a
// kilobyte of text each.
std::vector<Pilot> many_pilots(size_t count) {
    std::vector<Pilot> pilots;
    for (size_t i = 0; i < count; ++i) {
        Pilot p;
        p.name = "Pilot \"" + std::to_string(i) + "\" \xC3\xA9\xF0\x9F\x98\x80\\";
        p.eve_id = 2110000000 + i;
        p.corp_id = 98000000 + i % 977;
        p.corp_ticker = "T" + std::to_string(i % 13);
        if (i % 3) p.corp_name = "Corp\n" + std::to_string(i);
        p.alliance_id = i % 2 ? 99000000 + i : 0;
        p.syncd = i % 5 != 0;
        p.last_sync = {1765000000 + i, static_cast<uint32_t>(i * 7919 % 1000000000)};
        p.is_cyno = i % 17 == 0;
        if (i % 4) p.kills = i * 3;
        if (i % 4) p.losses = UINT64_MAX - i;
        if (i % 4) p.danger_ratio = static_cast<uint8_t>(i % 256);
        p.last_seen = {1765500000 + i, 0};
        if (i % 2) p.last_seen_old = Timestamp{1764000000, 999999999};
        if (i % 10 == 0) {
            p.standing = std::vector<StandingEntry>{
                {StandingKind::Personal, StandingLevel::Bad, Visibility::Visible},
                {StandingKind::Alliance, StandingLevel::DarkBlue, Visibility::Ignored}};
        }
        p.gang_size = i % 40;
        p.gang_ratio = static_cast<uint8_t>(i % 101);
        for (size_t s = 0; s < i % 6; ++s) p.recent_ships.push_back({587 + s, "Rifter " + std::to_string(s)});
        if (i % 7 == 0) {
            p.cyno = CynoLabel{i, 1, 2, 3};
            p.fc = LevelLabel{"high", i};
            p.bait = LevelLabel{"low", 0};
            p.ganker_count = i;
            p.awox_count = 0;
            p.ships_90_days = std::vector<RecentShip>{{11176, "Crow", i}};
            p.sec_status = -2.35;
        }
        pilots.push_back(std::move(p));
    }
    return pilots;
}

}  // namespace

TEST(PilotRead, GoldenFilesAreReadQuicklyAndAlike) {
    for (const char* name : {"pilots_store.json", "pilots_labels.json", "pilots_empty.json"}) {
        const std::string text = golden(name);
        const Quick q = quick(text);
        ASSERT_TRUE(q.pilots) << name;
        EXPECT_EQ(q.pilots, pull(text)) << name;
        EXPECT_EQ(q.done, std::vector<size_t>{text.size()}) << name;
        // Cut at every element: the same pilots.
        for (size_t piece : {size_t{0}, size_t{1}, size_t{700}}) EXPECT_EQ(quick(text, piece).pilots, q.pilots) << piece;
    }
    const std::string labels = golden("pilots_labels.json");
    EXPECT_GT(quick(labels, 0).done.size(), 1u);
}

TEST(PilotRead, ALargeStoreIsReadInPiecesAsOneArray) {
    const std::vector<Pilot> pilots = many_pilots(5000);
    const std::string text = pilots_text(pilots);
    const Quick q = quick(text);
    ASSERT_TRUE(q.pilots);
    EXPECT_EQ(*q.pilots, pilots);
    ASSERT_GT(q.done.size(), 2u);
    EXPECT_TRUE(std::is_sorted(q.done.begin(), q.done.end()));
    EXPECT_EQ(q.done.back(), text.size());
}

// Texts the pull reader accepts but the quick reader does not take for certain: it gives up,
// and parse_pilots still reads them whole.
TEST(PilotRead, DoubtfulTextsAreLeftToThePullReader) {
    const std::string small = golden("pilots_store.json");
    const auto unknown = [&](const std::string& value) {
        return replaced(small, R"("is_cyno": true,)", R"("is_cyno": true, "x": )" + value + ",");
    };
    // An unknown value written like the top level of the file, just before the first place
    // where the quick reader looks for a cut.
    constexpr size_t SMALL_PIECE = 4096;
    std::string cut_inside = pilots_text(many_pilots(100));
    cut_inside.insert(cut_inside.find("\n  },\n  {", SMALL_PIECE), ",\n    \"x\": [\n  {},\n  {}\n  ]");
    const std::pair<std::string, size_t> texts[] = {
        {unknown("-0"), pilot_read::PIECE},
        {unknown("[1, -0]"), pilot_read::PIECE},
        {unknown("[1e400]"), pilot_read::PIECE},
        {unknown("123456789012345678901234567890"), pilot_read::PIECE},
        {unknown("-9223372036854775809"), pilot_read::PIECE},
        {cut_inside, SMALL_PIECE},
    };
    for (const auto& [text, piece] : texts) {
        EXPECT_FALSE(quick(text, piece).pilots) << text.substr(0, 400);
        const auto read = parse_pilots(text);
        ASSERT_TRUE(read) << text.substr(0, 400);
        EXPECT_EQ(read, pull(text));
    }
}

// Faults next to the places where the text is cut are refused like anywhere else.
TEST(PilotRead, FaultsAtTheCutsAreRefused) {
    constexpr size_t SMALL_PIECE = 4096;
    const std::string text = pilots_text(many_pilots(100));
    ASSERT_TRUE(quick(text, SMALL_PIECE).pilots);
    const std::string cut = "},\n  {";
    const size_t first = text.find(cut, SMALL_PIECE);  // where the first piece ends
    ASSERT_NE(first, std::string::npos);
    const auto at_cut = [&](const std::string& with) {
        std::string t = text;
        return t.replace(first, cut.size(), with);
    };
    const std::string hostile[] = {
        at_cut("},\n  {},\n  {"),                 // an empty pilot after a cut
        at_cut("},,\n  {"),                       // two commas
        at_cut("}\n  {"),                         // no comma
        at_cut("}],\n  [{"),                      // arrays where the cut puts its brackets
        at_cut("},\n  {\"name\": \"x\", "),       // the name twice
        at_cut("}\n]\n[\n  {"),                   // two arrays one after the other
        replaced(text, "\n  }\n]", "\n  },\n]"),  // a comma before the end
        replaced(text, "\n  }\n]", "\n  }\n]]"),
        text.substr(0, first + 3),               // cut short just after a cut
        text.substr(0, text.size() - 2),
    };
    for (const std::string& t : hostile) {
        ASSERT_NE(t, text);
        EXPECT_FALSE(quick(t, SMALL_PIECE).pilots);
        EXPECT_FALSE(parse_pilots(t));
    }
}

// The security status as a JSON number in any of its forms, or as the text earlier files
// kept: both readers read the same value, and "-0" is left to the pull reader.
TEST(PilotRead, SecurityStatusNumbersAndEarlierTextsReadAlike) {
    const std::string base = golden("pilots_labels.json");
    const std::pair<const char*, double> forms[] = {
        {"-2.35", -2.35}, {"-7.4321987", -7.4321987}, {"3", 3.0}, {"-1e1", -10.0}, {"0.5E-1", 0.05},
        {R"("-2.35")", -2.35}, {R"("5")", 5.0},
    };
    for (const auto& [form, value] : forms) {
        const std::string text = replaced(base, R"("sec_status": -2.35)", std::string(R"("sec_status": )") + form);
        const Quick q = quick(text);
        ASSERT_TRUE(q.pilots) << form;
        EXPECT_EQ(q.pilots, pull(text)) << form;
        EXPECT_EQ(q.pilots->front().sec_status, value) << form;
    }
    const std::string minus_zero = replaced(base, R"("sec_status": -2.35)", R"("sec_status": -0)");
    EXPECT_FALSE(quick(minus_zero).pilots);
    ASSERT_TRUE(pull(minus_zero));
    EXPECT_EQ(pull(minus_zero)->front().sec_status, 0.0);
}

TEST(PilotRead, MinusZeroIsRefusedWhereAnUnsignedIntegerStands) {
    const std::string base = golden("pilots_store.json");
    for (const char* to : {R"("eve_id": -0,)", R"("eve_id": -0 ,)"}) {
        EXPECT_FALSE(parse_pilots(replaced(base, R"("eve_id": 2114567890,)", to))) << to;
    }
    EXPECT_FALSE(parse_pilots(replaced(base, R"("gang_ratio": 73,)", R"("gang_ratio": -0,)")));
    EXPECT_FALSE(parse_pilots(replaced(base, R"("nanos_since_epoch": 5)", R"("nanos_since_epoch": -0)")));
}

// A load that the quick reader gives up half way (after it has handed back the start of the
// text) reads the file again for the pull reader.
TEST(PilotLoad, AStoreTheQuickReaderDoubtsStillLoadsWhole) {
    ScratchDir dir;
    const std::vector<Pilot> pilots = many_pilots(4000);
    const std::string text = pilots_text(pilots);
    for (const std::string& file : {text, replaced(text, R"("name": "Pilot \"3990\" )",
                                                   R"("x": -0, "name": "Pilot \"3990\" )")}) {
        ASSERT_FALSE(file.empty());
        dir.write("pilots.json", file);
        ::testing::internal::CaptureStdout();
        const PilotMap store = load_pilots(dir.path());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(store.size(), pilots.size());
        for (const Pilot& p : pilots) {
            ASSERT_EQ(store.count(p.name), 1u) << p.name;
            EXPECT_EQ(store.at(p.name)->snapshot(), p);
        }
    }
}
