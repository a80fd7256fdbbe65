// The table's columns, header texts and header clicks; the toolbar's texts.
#include "core/board/board.hpp"
#include "core/view/table_model.hpp"
#include "core/view/toolbar_model.hpp"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// Builds the header row as text from the board's own configuration and sort state, left to right.
// Tests pick texts by position, so an index such as 3 for Kills holds only while every column
// before it is switched on.
std::vector<std::string> headers(const ThreatBoard& b) {
    std::vector<std::string> out;
    for (const ColumnInfo& c : present_columns(b.configuration))
        out.push_back(header_text(c, b.sort_key, b.sort_direction));
    return out;
}

TEST(TableModel, AllColumnsAndThePilotColumnAlone) {
    ThreatBoard b;
    EXPECT_EQ(headers(b), (std::vector<std::string>{"State", "Pilot^", "Eff", "Kills", "Losses", "Last Ships",
                                                    "Gang", "Seen", "Corp", "Alliance", "Faction"}));
    // Pilot has no switch of its own, so turning off everything the switches reach still leaves
    // one column, and the table is never without names.
    for (const SettingSwitch& s : column_switches()) b.configuration.*s.setting = false;
    const auto cols = present_columns(b.configuration);
    // An assertion that ends the test here, because the next line reads the first element.
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].id, Column::Pilot);
}

TEST(TableModel, ColumnRules) {
    // A default configuration shows all eleven columns, so the positions below follow the header
    // order checked in the test above.
    const auto cols = present_columns(Configuration{});
    EXPECT_FALSE(cols[0].resizable);  // State
    EXPECT_FALSE(cols[0].sort_key);
    EXPECT_EQ(cols[2].min_width, 50);  // Eff
    EXPECT_EQ(cols[3].min_width, 50);  // Kills
    EXPECT_EQ(cols[5].min_width, 100);  // Last Ships
    EXPECT_FALSE(cols[5].sort_key);
    EXPECT_FALSE(cols[6].sort_key);  // Gang
    EXPECT_FALSE(cols[9].stretch);  // Alliance, fitted so that the faction mark stands beside it
    EXPECT_TRUE(cols[10].stretch);  // Faction
    // State, Last Ships and Gang carry no key; the other eight count up from the left: Pilot 0,
    // Eff 1, Kills 2, Losses 3, Seen 4, Corp 5, Alliance 6, Faction 7. The numbers must agree with
    // what sort_pilots takes as its key, where 2 orders by kills.
    const uint8_t keys[] = {0, 1, 2, 3, 4, 5, 6, 7};
    int k = 0;
    for (const ColumnInfo& c : cols) {
        if (c.sort_key) { EXPECT_EQ(*c.sort_key, keys[k++]); }
    }
    // The loop alone would also pass if keys were missing at the end, so the total is checked too.
    EXPECT_EQ(k, 8);
    Configuration without = Configuration{};
    without.column_faction = false;
    EXPECT_TRUE(present_columns(without).back().stretch);  // Alliance takes the rest again
    EXPECT_EQ(column_switches().back().label, "Faction\t");
}

TEST(TableModel, HeaderClicksFlipTheDirectionWhicheverColumnWasSorted) {
    ThreatBoard b;
    // The board starts on Pilot with the caret. Each click flips the one shared direction: Kills
    // gets a blank, then the caret, then Pilot a blank, then the caret. A column that is not
    // sorted has no mark at all, not even the blank.
    const struct { uint8_t key; const char* kills; const char* pilot; } clicks[] = {
        {2, "Kills ", "Pilot"},
        {2, "Kills^", "Pilot"},
        {0, "Kills", "Pilot "},
        {0, "Kills", "Pilot^"},
    };
    for (const auto& c : clicks) {
        click_header(b, c.key);
        EXPECT_TRUE(b.pilots_changed->load());
        const auto h = headers(b);
        EXPECT_EQ(h[3], c.kills);
        EXPECT_EQ(h[1], c.pilot);
    }
}

TEST(TableModel, ColumnsAreMeasuredAgainWhenWhatTheyShowChanged) {
    const TextScale scale{1.5f, 19.5f};
    // Measured at generation 7, with Seen texts that hold until second 2000. One nanosecond before
    // that nothing is due, and at exactly 2000 the Seen column is.
    const ColumnMeasures kept{{}, 0, 7, scale, Timestamp{2000, 0}};
    // The rows expecting everything to be measured again use a time well before 2000, so only the
    // changed generation or scale can be the cause. The last row shows that generation 0 on fresh
    // measures does not count as up to date.
    const struct { ColumnMeasures measures; uint64_t generation; TextScale scale; Timestamp now; MeasureDue due; } cases[] = {
        {kept, 7, scale, {1999, 999999999}, MeasureDue::Nothing},
        {kept, 7, scale, {2000, 0}, MeasureDue::Seen},           // a Seen text changed with the clock
        {kept, 8, scale, {1000, 0}, MeasureDue::All},            // the board's values changed
        {kept, 7, {2.0f, 19.5f}, {1000, 0}, MeasureDue::All},    // other units per point
        {kept, 7, {1.5f, 26.0f}, {1000, 0}, MeasureDue::All},    // the fonts loaded again
        {ColumnMeasures{}, 0, {1.0f, 13.0f}, {0, 0}, MeasureDue::All},  // never measured
    };
    for (const auto& c : cases)
        EXPECT_EQ(measure_due(c.measures, c.generation, c.scale, c.now), c.due) << c.generation << " " << c.now.secs;
}

TEST(TableModel, BackgroundAlpha) {
    // The flag changes only the alpha, here from 255 to 50 and for the scroll track from 205 to 0;
    // red, green and blue stay the same.
    EXPECT_EQ(stripe_colour(true), (Colour{50, 50, 70, 50}));
    EXPECT_EQ(stripe_colour(false), (Colour{50, 50, 70, 255}));
    EXPECT_EQ(scroll_track_colour(true), (Colour{40, 40, 60, 0}));
    EXPECT_EQ(scroll_track_colour(false), (Colour{40, 40, 60, 205}));
}

TEST(ToolbarModel, Counts) {
    ThreatBoard b;
    auto labels = toolbar_counts(table_counts(b));
    EXPECT_EQ(labels[0], (ToolbarLabel{"\u2022 0 rendered ", Colour{173, 216, 230}}));
    EXPECT_EQ(labels[1], (ToolbarLabel{"\u2716  0 ignored", Colour{255, 255, 224}}));
    EXPECT_EQ(labels[2], (ToolbarLabel{"\u2714 0 known ", Colour{173, 216, 230}}));
    EXPECT_EQ(labels[3], (ToolbarLabel{"\u2795 0 standings", Colour{255, 255, 224}}));
    // One handle goes into both maps: the board's size feeds the rendered count and the store's
    // size the known count.
    for (const char* name : {"A", "B", "C"}) {
        Pilot p;
        p.name = name;
        auto h = make_handle(p);
        b.store[name] = h;
        b.board[name] = h;
    }
    b.hidden_count = 3;
    // Standings are summed over the kinds, so one pilot and one corporation give 2.
    b.standings.pilots["A"] = {};
    b.standings.corporations["Corp"] = {StandingLevel::Bad, Visibility::Visible};
    labels = toolbar_counts(table_counts(b));
    EXPECT_EQ(labels[0].text, "\u2022 3 rendered ");
    // The ignored label turns from pale yellow to orange once its count is above zero.
    EXPECT_EQ(labels[1], (ToolbarLabel{"\u2716  3 ignored", Colour{255, 165, 0}}));
    EXPECT_EQ(labels[3].text, "\u2795 2 standings");
    b.strip_filter = StripFilter{StripKind::Alliance, 99000001};  // one group shown alone
    // Set by hand, since no filtering runs here; with a filter active the first label reads this
    // count against the board's three pilots.
    b.shown_count = 1;
    EXPECT_EQ(toolbar_counts(table_counts(b))[0], (ToolbarLabel{"\u2022 1 of 3 shown ", Colour{173, 216, 230}}));
    b.strip_filter.reset();
    // Clearing empties the board but keeps the store, so rendered falls to 0 while known stays at
    // 3.
    clear_board(b);
    labels = toolbar_counts(table_counts(b));
    EXPECT_EQ(labels[0].text, "\u2022 0 rendered ");
    EXPECT_EQ(labels[2].text, "\u2714 3 known ");
}

TEST(ToolbarModel, SwitchesAndOnTop) {
    Configuration c;
    c.on_top = false;
    // The return value is the new state, not the old one: false becomes true, then false again.
    EXPECT_TRUE(flip_on_top(c));
    EXPECT_FALSE(flip_on_top(c));
    EXPECT_FALSE(c.on_top);
    // Switch positions are not column positions: Pilot has no switch, so Seen is column 7 but
    // switch 6.
    EXPECT_EQ(column_switches()[6].label, "Last Seen\t");
    EXPECT_EQ(config_switches()[0].setting, &Configuration::multi_threaded);
    EXPECT_EQ(config_switches()[3].label, "Use tickers.");
    EXPECT_EQ(ABOUT_BUTTON, "\u2139  About");
}

}  // namespace
}  // namespace vigilor
