// The frame's values (order, strip, table rows, counts) follow every writer of what they read
// and are left alone by a frame in which nothing changed.
#include "core/board/frame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/scratch_dir.hpp"
#include "core/store/configuration_file.hpp"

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

// The settings file's keys, each changed alone from the defaults: only those the frame's values
// read work them out again (and re-sort the table); the others (the map's slider above all,
// dragged over many frames) leave the frame's values and their generation as they were.
TEST(Frame, OnlyTheSettingsTheValuesReadWorkThemOutAgain) {
    const std::set<std::string> frame_keys = {"arrivals_first", "show_ignored", "show_local_strip",
                                              "use_ticker_names", "column_state"};
    const std::string defaults = configuration_text(default_configuration());
    std::istringstream lines(defaults);
    std::size_t keys = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find("\": ");
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(line.find('"') + 1, colon - line.find('"') - 1);
        std::string value = line.substr(colon + 3);
        if (!value.empty() && value.back() == ',') value.pop_back();
        SCOPED_TRACE(key);
        // Another value of the key's kind.
        std::vector<std::string> others;
        if (value == "true") others = {"false"};
        else if (value == "false") others = {"true"};
        else if (value == "null") others = {"[1, 2]"};
        else if (value == "[]") others = {"[\"x.intel\"]"};
        else if (value.front() == '"') others = {"\"x\"", "\"off\""};
        else others = {std::to_string(std::stoul(value) + 1)};
        std::optional<Configuration> changed;
        for (const std::string& other : others) {
            changed = parse_configuration(testing::replaced(defaults, line, line.substr(0, colon + 3) + other +
                                                                      (line.back() == ',' ? "," : "")));
            if (changed) break;
        }
        ASSERT_TRUE(changed.has_value());
        ASSERT_NE(*changed, default_configuration());
        ++keys;

        Frames f;
        const uint64_t generation = f.board.generation;
        f.pilot("Cara")->write()->danger_ratio = 99;  // written without the flag: seen at the next change
        f.board.configuration = *changed;
        prepare_frame(f.board, f.services);
        const bool reads = frame_keys.count(key) > 0;
        EXPECT_EQ(f.board.generation, generation + (reads ? 1 : 0));
        EXPECT_EQ(frame_settings_differ(*changed, default_configuration()), reads);
        if (!reads) {
            EXPECT_EQ(names(f.board.display_list), (std::vector<std::string>{"Anna", "Bert", "Cara", "Dirk"}));
        }
    }
    EXPECT_GE(keys, 32u);  // every key of the file was tried
}

// Dragging the map's slider changes a setting in every frame; the table stays as it is.
TEST(Frame, TheMapSliderLeavesTheTableAlone) {
    Frames f;
    const uint64_t generation = f.board.generation;
    for (uint16_t jumps = 1; jumps <= MAP_JUMPS_MAX; ++jumps) {
        f.board.configuration.map_jumps = jumps;
        f.board.configuration.intel_alert_jumps = jumps;
        prepare_frame(f.board, f.services);
    }
    EXPECT_EQ(f.board.generation, generation);
    f.board.configuration.show_ignored = true;  // a setting the table reads, after them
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
