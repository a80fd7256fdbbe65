// The real table drawn headless: header clicks, standings menus, ignores and links.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/board/board.hpp"
#include "core/view/cells.hpp"
#include "gui/widgets.hpp"
#include "headless.hpp"

namespace vigilor {
namespace {

// Puts one pilot on the board under the same handle in both store and board, so a write through
// the returned handle shows in either. An id of 0 stands for a pilot not resolved yet. The flag
// tells the next frame that pilots have changed.
PilotHandle add(ThreatBoard& board, const std::string& name, uint8_t danger, uint64_t id = 0) {
    Pilot p;
    p.name = name;
    p.eve_id = id;
    p.danger_ratio = danger;
    p.last_seen = Timestamp::now();
    auto h = make_handle(std::move(p));
    board.store[name] = h;
    board.board[name] = h;
    board.pilots_changed->store(true);
    return h;
}

// The names as the last frame listed them; a click that changes the sorting shows here only after
// another frame.
std::vector<std::string> order(const ThreatBoard& board) {
    std::vector<std::string> names;
    for (const PilotHandle& h : board.display_list) names.push_back(h->read()->name);
    return names;
}

// Three pilots whose order by name (Alice, Bob, Cleo) differs from their order by danger (Bob 95,
// Cleo 55, Alice 10), so a sort that did nothing would be noticed. Only Alice has an id. No frame
// is drawn here, so each test calls next_frame() before its first click.
struct TableTest : ::testing::Test {
    TableTest() {
        board.pilots_changed->store(true);
        alice = add(board, "Alice", 10, 90000001);
        bob = add(board, "Bob", 95);
        cleo = add(board, "Cleo", 55);
    }
    void next_frame() { ui.frame(board); }
    ThreatBoard board;
    testing::Headless ui;
    PilotHandle alice, bob, cleo;
};

TEST_F(TableTest, HeaderClickReordersFromTheNextFrame) {
    next_frame();
    EXPECT_EQ(order(board), (std::vector<std::string>{"Alice", "Bob", "Cleo"}));
    ASSERT_TRUE(ui.click(board, "header:Eff"));
    EXPECT_EQ(board.sort_key, 1);
    EXPECT_EQ(board.sort_direction, 1);
    // click() runs three frames and the header reacts in the last one, whose list was built before
    // the header was drawn.
    EXPECT_EQ(order(board), (std::vector<std::string>{"Alice", "Bob", "Cleo"}));  // this frame unchanged
    next_frame();
    EXPECT_EQ(order(board), (std::vector<std::string>{"Bob", "Cleo", "Alice"}));  // descending danger
    // The recorded row positions follow the new order.
    EXPECT_LT(ui.rects.at("name:Bob").first.y, ui.rects.at("name:Cleo").first.y);
    EXPECT_LT(ui.rects.at("name:Cleo").first.y, ui.rects.at("name:Alice").first.y);
}

TEST_F(TableTest, PersonalMenuSetsALevel) {
    next_frame();
    // Alice's personal mark is the second mark of her State cell.
    ASSERT_TRUE(ui.click(board, "mark:Alice:1", ImGuiMouseButton_Right));
    ASSERT_TRUE(ui.rects.count("menu:-5 Bad"));
    ASSERT_TRUE(ui.click(board, "menu:-5 Bad"));
    // The choice lands in two places: the pilot's own entries, which the marks are made from, and
    // the board's standings, keyed by the pilot's name.
    EXPECT_EQ(alice->read()->standing,
              (std::vector<StandingEntry>{{StandingKind::Personal, StandingLevel::Bad, Visibility::Visible}}));
    EXPECT_EQ(board.standings.pilots.at("Alice"), (StandingValue{StandingLevel::Bad, Visibility::Visible}));
    next_frame();
    EXPECT_FALSE(ui.rects.count("menu:-5 Bad"));  // the menu closed with the choice
    const auto marks = state_marks(*alice->read(), read_standings(*alice->read()));
    EXPECT_EQ(marks[1].text, "\u2796");
    EXPECT_EQ(marks[1].tooltip.text, "\tstandings to pilot: bad\t");
}

TEST_F(TableTest, TickingAnIgnoreHidesTheRowFromTheNextFrame) {
    next_frame();
    EXPECT_EQ(board.hidden_count, 0u);
    ASSERT_TRUE(ui.click(board, "mark:Bob:1", ImGuiMouseButton_Right));
    ASSERT_TRUE(ui.click(board, "menu:Ignore Pilot"));
    // Ignoring changes the visibility alone; the level stays None.
    EXPECT_EQ(board.standings.pilots.at("Bob"), (StandingValue{StandingLevel::None, Visibility::Ignored}));
    next_frame();
    EXPECT_EQ(board.hidden_count, 1u);
    EXPECT_FALSE(ui.rects.count("name:Bob"));
    EXPECT_TRUE(ui.rects.count("name:Cleo"));
    board.configuration.show_ignored = true;
    next_frame();
    // hidden_count is the number of rows left out, not of ignored pilots, so it falls to 0 once
    // ignored pilots are shown, although Bob is still ignored.
    EXPECT_EQ(board.hidden_count, 0u);
    EXPECT_TRUE(ui.rects.count("name:Bob"));
    EXPECT_TRUE(ui.rects.count("mark:Bob:2"));  // the "@" mark
}

// The toolbar is drawn before the table, so its count is right only if the hidden rows are counted
// earlier in the same frame. A count made while drawing the table would show up one frame late,
// and each single next_frame() below would catch that.
TEST_F(TableTest, ToolbarShowsTheHiddenCountOfTheFrameItDrawsIn) {
    next_frame();
    EXPECT_TRUE(ui.rects.count("count:\u2716  0 ignored"));
    bob->write()->standing = std::vector<StandingEntry>{{StandingKind::Personal, StandingLevel::None, Visibility::Ignored}};
    board.pilots_changed->store(true);  // as every writer of a pilot does
    next_frame();
    EXPECT_FALSE(ui.rects.count("name:Bob"));
    EXPECT_TRUE(ui.rects.count("count:\u2716  1 ignored"));
    board.configuration.show_ignored = true;
    next_frame();
    EXPECT_TRUE(ui.rects.count("name:Bob"));
    EXPECT_TRUE(ui.rects.count("count:\u2716  0 ignored"));
}

TEST_F(TableTest, CorporationIgnoreReachesEveryPilotOfTheCorporation) {
    // Bob stays without a corporation, so he must remain visible when the other two are hidden.
    for (auto& h : {alice, cleo}) h->write()->corp_name = "Wolves";
    next_frame();
    ASSERT_TRUE(ui.click(board, "mark:Cleo:2", ImGuiMouseButton_Right));  // the corporation mark
    ASSERT_TRUE(ui.click(board, "menu:Ignore Corporation"));
    next_frame();  // propagation copies the entry to Alice, the table then hides both
    next_frame();
    EXPECT_EQ(board.hidden_count, 2u);
    EXPECT_TRUE(ui.rects.count("name:Bob"));
}

TEST_F(TableTest, NameClickOpensTheKillboardOnlyForResolvedPilots) {
    next_frame();
    // click() returns true because the name was drawn and could be clicked; that no link opened is
    // checked separately.
    ASSERT_TRUE(ui.click(board, "name:Bob"));  // id 0
    EXPECT_TRUE(ui.opened.empty());
    ASSERT_TRUE(ui.click(board, "name:Alice"));
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0], std::string(zkill_site()) + "character/90000001/");
    bob->write()->corp_ticker = "WLF";
    next_frame();
    ASSERT_TRUE(ui.click(board, "corp:Bob"));  // corporation links open whatever the id
    EXPECT_EQ(ui.opened.back(), std::string(zkill_site()) + "corporation/0/");
}

TEST_F(TableTest, HoveringAMarkAsksForTheHelpCursor) {
    next_frame();
    // This reference points into rects, which frame() clears, so it must not be used after the
    // next frame.
    const auto& r = ui.rects.at("mark:Cleo:0");
    ImGui::GetIO().MousePos = ImVec2((r.first.x + r.second.x) / 2, (r.first.y + r.second.y) / 2);
    next_frame();
    EXPECT_GT(ui.help_requests, 0);
}

// Two frames run before each reading so that the positions compared come from a settled layout.
// The Alliance header serves as the edge: it has to move right when Bob's ticker grows to 60
// letters, and the ticker has to end before it.
TEST_F(TableTest, WiderContentWidensItsColumnAndNothingOverlaps) {
    next_frame();
    next_frame();
    const float alliance_x = ui.rects.at("header:Alliance").first.x;
    bob->write()->corp_ticker = std::string(60, 'W');
    board.pilots_changed->store(true);
    next_frame();
    next_frame();
    const auto& corp = ui.rects.at("corp:Bob");
    EXPECT_GT(ui.rects.at("header:Alliance").first.x, alliance_x);
    EXPECT_LE(corp.second.x, ui.rects.at("header:Alliance").first.x);
}

// The clock alone changes the Seen texts: the column is measured again as they change, with no
// other change on the board.
TEST_F(TableTest, SeenColumnIsMeasuredAgainAsTheClockMoves) {
    // Static because the clock function below captures nothing and can only reach a variable with
    // static storage.
    static Timestamp clock;
    clock = Timestamp{1700000000, 0};
    set_wall_clock([] { return clock; });
    // All three pilots share one time, so their Seen texts are equal and the width of Alice's text
    // is the widest in the column.
    for (const PilotHandle& h : {alice, bob, cleo}) h->write()->last_seen = Timestamp{1700000000, 5};
    board.pilots_changed->store(true);
    next_frame();
    // Ages in seconds, among them both sides of the minute (59 and 60) and the last second before
    // the hour. The clock below carries the same 5 in its second field as last_seen, so the
    // difference is exactly this many seconds.
    for (const uint64_t later : {0, 9, 59, 60, 3599, 5 * 3600, 3 * 86400, 20 * 604800}) {
        clock = Timestamp{1700000000 + later, 5};
        // Surveyed with only the clock moved and pilots_changed left alone, so a width kept from
        // the previous frame would fail here.
        const float widest = survey_table(board, ui.view).widest[static_cast<size_t>(Column::Seen)];
        EXPECT_EQ(widest, widgets::text_width(seen_text(*alice->read(), clock))) << later;
        next_frame();
    }
    // The clock is not part of the fixture, so without this reset the fixed time would carry over
    // into later tests.
    set_wall_clock(nullptr);
}

TEST_F(TableTest, EmptyBoardDrawsTheHeaderAlone) {
    // The pilots stay in store; the table lists what is in board.
    board.board.clear();
    next_frame();
    EXPECT_EQ(board.hidden_count, 0u);
    EXPECT_TRUE(ui.rects.count("header:Pilot"));
    EXPECT_FALSE(ui.rects.count("name:Alice"));
}

// Sizes given in points grow with the view's scale: rows 20 points high are 40 units high.
TEST_F(TableTest, RowsAndGapsFollowTheScale) {
    board.configuration.column_state = false;  // the Pilot cell starts with its 4-point gap
    next_frame();
    const float row = ui.rects.at("name:Bob").first.y - ui.rects.at("name:Alice").first.y;
    // With the State column off, this is the window's own padding plus the 4-point gap. At scale 2
    // the gap becomes 8 while the padding stays the same, so the name moves right by 4 rather than
    // to twice its x.
    const float gap = ui.rects.at("name:Alice").first.x;
    ui.view.scale = 2.0f;
    next_frame();
    next_frame();
    EXPECT_NEAR(ui.rects.at("name:Bob").first.y - ui.rects.at("name:Alice").first.y, 2.0f * row, 0.5f);
    EXPECT_NEAR(ui.rects.at("name:Alice").first.x, gap + 4.0f, 0.5f);
}

// Ignored Bob sits between Alice and Cleo. If his hidden row were counted, Cleo would become row 2
// and get a stripe, and the lowest striped vertex would fall below her name.
TEST_F(TableTest, StripesCountDrawnRowsOnly) {
    bob->write()->standing = std::vector<StandingEntry>{{StandingKind::Personal, StandingLevel::None, Visibility::Ignored}};
    next_frame();
    EXPECT_EQ(board.hidden_count, 1u);
    // Alice and Cleo are drawn rows 0 and 1: the first striped, the second not.
    const float alice_y = ui.rects.at("name:Alice").first.y;
    const float cleo_y = ui.rects.at("name:Cleo").first.y;
    EXPECT_NEAR(cleo_y - alice_y, 20.0f, 0.5f);
    // Has to equal the colour the table paints its stripes with, since the stripes are found by
    // vertex colour alone.
    const ImU32 stripe = IM_COL32(50, 50, 70, 50);
    // Starts inverted, so if no vertex has the stripe colour, top stays at 1e9 and the first check
    // below fails.
    float top = 1e9f, bottom = -1e9f;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if (v.col == stripe) {
                top = std::min(top, v.pos.y);
                bottom = std::max(bottom, v.pos.y);
            }
    EXPECT_LE(top, alice_y);
    EXPECT_GT(bottom, alice_y);
    EXPECT_LE(bottom, cleo_y);
}

}  // namespace
}  // namespace vigilor

namespace vigilor {
namespace {

// The label marks stand beside the name one by one; when the table would be wider than its
// panel they collapse into one mark.
TEST_F(TableTest, LabelMarksCollapseWhereSpaceIsShort) {
    {
        // The block ends the write access to Alice before the next frame, which has to read her.
        auto a = alice->write();
        a->fc = LevelLabel{"high", 61};
        a->ganker_count = 14;
        a->cyno = CynoLabel{3, 3, 0, 0};
    }
    next_frame();
    EXPECT_TRUE(ui.rects.count("label:Alice:0"));
    EXPECT_TRUE(ui.rects.count("label:Alice:2"));
    EXPECT_FALSE(ui.rects.count("labels:Alice"));
    EXPECT_LT(ui.rects.at("name:Alice").second.x, ui.rects.at("label:Alice:0").first.x);

    // The wide name is in Bob's row, yet it is Alice's marks that collapse: the choice is made for
    // the whole table, not row by row.
    board.configuration.use_ticker_names = false;  // a corporation name wider than the window
    bob->write()->corp_name = std::string(400, 'W');
    board.pilots_changed->store(true);
    next_frame();
    next_frame();
    EXPECT_FALSE(ui.rects.count("label:Alice:0"));
    ASSERT_TRUE(ui.rects.count("labels:Alice"));
    EXPECT_LT(ui.rects.at("name:Alice").second.x, ui.rects.at("labels:Alice").first.x);
}

// Arrivals are matched by the pilot object's address, not by name. Neither pilot has a corporation
// or alliance, so marks 0 and 1 are taken by sync and personal, and index 2 exists only for the
// one who arrived.
TEST_F(TableTest, ArrivedPilotsCarryTheirMarkLast) {
    board.arrivals.compared = true;
    board.arrivals.arrived.insert(bob.get());
    next_frame();
    EXPECT_TRUE(ui.rects.count("mark:Bob:2"));   // sync, personal, arrived
    EXPECT_FALSE(ui.rects.count("mark:Alice:2"));
}

}  // namespace
}  // namespace vigilor
