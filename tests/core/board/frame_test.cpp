// The frame's values (order, strip, table rows, counts) follow every writer of what they read
// and are left alone by a frame in which nothing changed.
#include "core/board/frame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vigilor {
namespace {

constexpr uint64_t WOLVES = 98000001;
constexpr uint64_t BEARS = 98000002;

std::vector<std::string> names(const std::vector<PilotHandle>& list) {
    std::vector<std::string> out;
    for (const auto& h : list) out.push_back(h->read()->name);
    return out;
}

struct Frames {
    Frames() {
        add("Anna", 30, WOLVES);
        add("Bert", 80, BEARS);
        add("Cara", 10, WOLVES);
        add("Dirk", 60, BEARS);
        board.pilots_changed->store(true);
        prepare_frame(board, services);
    }
    void add(const std::string& name, uint8_t danger, uint64_t corp) {
        Pilot p = new_pilot(name);
        p.danger_ratio = danger;
        p.corp_id = corp;
        p.corp_name = corp == WOLVES ? "Wolves" : "Bears";
        auto h = make_handle(std::move(p));
        board.store[name] = h;
        board.board[name] = h;
    }
    PilotHandle pilot(const std::string& name) { return board.board.at(name); }

    ThreatBoard board;
    LookupServices services;
};

// Each step changes the board as the program does (the lookups write a pilot and set the flag;
// the menus, clicks and the popup act on the board) and the next frame shows it at once.
TEST(Frame, TheValuesFollowEveryWriter) {
    Frames f;
    ThreatBoard& b = f.board;
    const struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> order;
        std::vector<std::string> rows;
        uint64_t hidden;
    } steps[] = {
        {"first frame", [] {}, {"Anna", "Bert", "Cara", "Dirk"}, {"Anna", "Bert", "Cara", "Dirk"}, 0},
        {"sort key", [&] { click_header(b, 1); }, {"Bert", "Dirk", "Anna", "Cara"}, {"Bert", "Dirk", "Anna", "Cara"}, 0},
        {"a lookup writes a pilot",
         [&] {
             f.pilot("Cara")->write()->danger_ratio = 99;
             b.pilots_changed->store(true);
         },
         {"Cara", "Bert", "Dirk", "Anna"}, {"Cara", "Bert", "Dirk", "Anna"}, 0},
        {"a standing is set",
         [&] { choose_standing(b, *f.pilot("Dirk")->write(), StandingChoice{StandingKind::Personal, {}, true}); },
         {"Cara", "Bert", "Dirk", "Anna"}, {"Cara", "Bert", "Anna"}, 1},
        {"a corporation standing reaches its pilots",
         [&] { choose_standing(b, *f.pilot("Anna")->write(), StandingChoice{StandingKind::Corporation, {}, true}); },
         {"Cara", "Bert", "Dirk", "Anna"}, {"Bert"}, 3},
        {"the ignored are shown", [&] { b.configuration.show_ignored = true; },
         {"Cara", "Bert", "Dirk", "Anna"}, {"Cara", "Bert", "Dirk", "Anna"}, 0},
        {"the strip filter is clicked", [&] { click_strip_group(b, StripFilter{StripKind::Corporation, BEARS}); },
         {"Cara", "Bert", "Dirk", "Anna"}, {"Bert", "Dirk"}, 0},
        {"the arrivals-first switch flips",
         [&] {
             b.arrivals.compared = true;  // as the last paste left it
             b.arrivals.arrived.insert(f.pilot("Dirk").get());
             b.configuration.arrivals_first = true;
         },
         {"Dirk", "Cara", "Bert", "Anna"}, {"Dirk", "Bert"}, 0},
        {"the same group clicked again", [&] { click_strip_group(b, StripFilter{StripKind::Corporation, BEARS}); },
         {"Dirk", "Cara", "Bert", "Anna"}, {"Dirk", "Cara", "Bert", "Anna"}, 0},
        {"clear", [&] { clear_board(b); }, {}, {}, 0},
    };
    for (const Step& step : steps) {
        step.change();
        prepare_frame(b, f.services);
        EXPECT_EQ(names(b.display_list), step.order) << step.what;
        EXPECT_EQ(names(b.table_rows), step.rows) << step.what;
        EXPECT_EQ(b.hidden_count, step.hidden) << step.what;
        EXPECT_EQ(b.shown_count, step.rows.size()) << step.what;
    }
}

// Nothing changed: nothing is worked out again (the values stay those of the last change).
TEST(Frame, AnIdleFrameWorksNothingOut) {
    Frames f;
    const uint64_t generation = f.board.generation;
    for (int i = 0; i < 3; ++i) prepare_frame(f.board, f.services);
    EXPECT_EQ(f.board.generation, generation);
    f.board.configuration.use_ticker_names = !f.board.configuration.use_ticker_names;  // the popup
    prepare_frame(f.board, f.services);
    EXPECT_EQ(f.board.generation, generation + 1);
}

// The filter holds only while the strip shows its group, whatever hid or moved its pilots.
TEST(Frame, TheStripFilterHoldsOnlyWhileTheStripShowsItsGroup) {
    const struct {
        const char* what;
        StripFilter filter;
        std::function<void(Frames&)> change;
        bool kept;
    } cases[] = {
        {"its group is in the table", {StripKind::Corporation, WOLVES}, [](Frames&) {}, true},
        {"the strip is switched off", {StripKind::Corporation, WOLVES},
         [](Frames& f) { f.board.configuration.show_local_strip = false; }, false},
        {"the table is empty", {StripKind::Corporation, WOLVES}, [](Frames& f) { clear_board(f.board); }, false},
        {"its pilots moved", {StripKind::Corporation, WOLVES},
         [](Frames& f) {
             for (const char* name : {"Anna", "Cara"}) f.pilot(name)->write()->corp_id = BEARS;
         },
         false},
        {"its pilots are ignored, counted apart in the strip", {StripKind::Corporation, WOLVES},
         [](Frames& f) {
             for (const char* name : {"Anna", "Cara"})
                 choose_standing(f.board, *f.pilot(name)->write(), StandingChoice{StandingKind::Personal, {}, true});
         },
         true},
        {"a militia with a pilot", {StripKind::Militia, MINMATAR_REPUBLIC},
         [](Frames& f) { f.pilot("Bert")->write()->faction_id = MINMATAR_REPUBLIC; }, true},
        {"a militia without one", {StripKind::Militia, 500003}, [](Frames&) {}, false},
    };
    for (const auto& c : cases) {
        Frames f;
        f.board.strip_filter = c.filter;
        c.change(f);
        f.board.pilots_changed->store(true);  // as the writers of pilots do
        prepare_frame(f.board, f.services);
        EXPECT_EQ(f.board.strip_filter.has_value(), c.kept) << c.what;
    }
}

// The pilots waiting for statistics: a claim and a due time move without the flag, so the
// count is taken again while the lookups work or anyone is still waiting.
TEST(Frame, TheStatisticsCountFollowsTheClaimsWithoutTheFlag) {
    class Busy : public JobRunner {
    public:
        void submit(std::function<void()>) override {}
        bool busy() const override { return working; }
        bool working = false;
    };
    Frames f;
    auto jobs = std::make_shared<Busy>();
    f.services.jobs = jobs;
    prepare_frame(f.board, f.services);
    EXPECT_EQ(f.board.statistics_waiting, 0u);
    jobs->working = true;
    f.services.memory->refreshes.claim(f.pilot("Anna"));  // never synchronised: due
    prepare_frame(f.board, f.services);
    EXPECT_EQ(f.board.statistics_waiting, 1u);
    f.services.memory->refreshes.release(f.pilot("Anna"));  // a refresh that failed
    jobs->working = false;
    prepare_frame(f.board, f.services);
    EXPECT_EQ(f.board.statistics_waiting, 0u);
}

}  // namespace
}  // namespace vigilor
