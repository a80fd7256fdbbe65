// Saving without waiting for the exit: settings and standings a few seconds after a change,
// pilots and caches while lookups run, and failed saves reported once and marked until a
// save succeeds. The writes run in the background; the exit's writes come last.
#include <gtest/gtest.h>

#include "core/board/autosave.hpp"
#include "core/store/store_files.hpp"
#include "core/scratch_dir.hpp"
#include "core/store/configuration_file.hpp"

namespace vigilor {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using testing::ScratchDir;
using namespace std::chrono_literals;

const SaveClock::time_point T0{};

ThreatBoard board_in(const ScratchDir& dir) {
    ThreatBoard board;
    board.data_dir = dir.path();
    return board;
}

// One frame's tick, and then the writes it handed to the background brought to their end,
// so that the files can be looked at.
void tick(ThreatBoard& board, SaveClock::time_point now, bool lookups_running) {
    autosave_tick(board, now, lookups_running);
    wait_for_saves(board);
}

bool exists(const ScratchDir& dir, std::string_view name) { return std::filesystem::exists(dir / std::string(name)); }

TEST(AutoSave, NothingIsWrittenWhileNothingChanged) {
    ScratchDir dir;
    ThreatBoard board = board_in(dir);
    for (auto t = 0s; t <= 300s; t += 1s) tick(board, T0 + t, false);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(AutoSave, AStandingReachesItsFileAFewSecondsAfterTheChange) {
    ScratchDir dir;
    ThreatBoard board = board_in(dir);
    tick(board, T0, false);
    board.standings.pilots["Alpha One"] = {StandingLevel::Bad, Visibility::Visible};
    tick(board, T0 + 1s, false);
    board.standings.corporations["Corp"] = {StandingLevel::None, Visibility::Ignored};  // coalesced
    tick(board, T0 + 3s, false);
    EXPECT_FALSE(exists(dir, STANDINGS_FILE));
    tick(board, T0 + 4s, false);
    ASSERT_TRUE(exists(dir, STANDINGS_FILE));
    const Standings saved = load_standings(dir.path());
    EXPECT_EQ(saved.pilots, board.standings.pilots);
    EXPECT_EQ(saved.corporations, board.standings.corporations);
    EXPECT_FALSE(exists(dir, CONFIG_FILE));  // only what changed

    std::filesystem::remove(dir / std::string(STANDINGS_FILE));
    for (auto t = 5s; t <= 30s; t += 1s) tick(board, T0 + t, false);
    EXPECT_FALSE(exists(dir, STANDINGS_FILE)) << "saved again without a change";
}

// The table reads a pilot's own standing from the pilot's record, which pilots.json keeps, not
// from standings.json: with only standings.json saved, a kill took the standing off the pilot.
TEST(AutoSave, APersonalStandingReachesThePilotsRecordToo) {
    ScratchDir dir;
    ThreatBoard board = board_in(dir);
    PilotHandle pilot = make_handle(new_pilot("Alpha One"));
    board.store.emplace("Alpha One", pilot);
    tick(board, T0, false);
    set_level(board.standings, StandingKind::Personal, *pilot->write(), StandingLevel::Bad);
    tick(board, T0 + 1s, false);
    tick(board, T0 + 4s, false);
    const PilotMap saved = load_pilots(dir.path());
    ASSERT_TRUE(saved.contains("Alpha One"));
    EXPECT_EQ(saved.at("Alpha One")->snapshot().standing, pilot->snapshot().standing);

    // A corporation standing needs no pilots save: every pilot takes it from standings.json.
    std::filesystem::remove(dir / std::string(PILOTS_FILE));
    board.standings.corporations["Corp"] = {StandingLevel::Bad, Visibility::Visible};
    tick(board, T0 + 10s, false);
    tick(board, T0 + 14s, false);
    EXPECT_EQ(load_standings(dir.path()).corporations, board.standings.corporations);
    EXPECT_FALSE(exists(dir, PILOTS_FILE));
}

TEST(AutoSave, ASettingReachesThreatConf) {
    ScratchDir dir;
    ThreatBoard board = board_in(dir);
    tick(board, T0, false);
    board.configuration.show_ignored = !board.configuration.show_ignored;
    tick(board, T0 + 1s, false);
    tick(board, T0 + 4s, false);
    ASSERT_TRUE(exists(dir, CONFIG_FILE));
    EXPECT_EQ(load_configuration(dir.path())->show_ignored, board.configuration.show_ignored);
}

TEST(AutoSave, PilotsAndCachesAreSavedWhileLookupsRunAndOnceAfter) {
    ScratchDir dir;
    ThreatBoard board = board_in(dir);
    board.store.emplace("Alpha One", make_handle(new_pilot("Alpha One")));
    tick(board, T0, false);
    tick(board, T0 + PILOTS_SAVE_INTERVAL, false);
    EXPECT_FALSE(exists(dir, PILOTS_FILE)) << "no lookups, no news";

    tick(board, T0 + PILOTS_SAVE_INTERVAL + 1s, true);
    tick(board, T0 + 2 * PILOTS_SAVE_INTERVAL, true);
    for (auto name : {PILOTS_FILE, SHIPS_FILE, CORPORATIONS_FILE, ALLIANCES_FILE}) EXPECT_TRUE(exists(dir, name)) << name;

    // The lookups end before the next save: it still happens, then no more.
    std::filesystem::remove(dir / std::string(PILOTS_FILE));
    tick(board, T0 + 2 * PILOTS_SAVE_INTERVAL + 1s, false);
    tick(board, T0 + 3 * PILOTS_SAVE_INTERVAL, false);
    EXPECT_TRUE(exists(dir, PILOTS_FILE));
    std::filesystem::remove(dir / std::string(PILOTS_FILE));
    tick(board, T0 + 4 * PILOTS_SAVE_INTERVAL, false);
    EXPECT_FALSE(exists(dir, PILOTS_FILE));
}

TEST(AutoSave, AFailedSaveIsPrintedOnceMarkedAndTriedAgainUntilItSucceeds) {
    ScratchDir dir;
    ThreatBoard board = board_in(dir);
    std::filesystem::create_directory(dir / "standings.json");  // cannot be replaced
    tick(board, T0, false);
    board.standings.pilots["Alpha One"] = {StandingLevel::Bad, Visibility::Visible};
    CaptureStdout();
    for (auto t = 1s; t <= 20s; t += 1s) tick(board, T0 + t, false);
    EXPECT_EQ(GetCapturedStdout(), "could not save standings.json: Is a directory\n");
    ASSERT_EQ(board.save_failures.size(), 1u);
    EXPECT_EQ(save_failures_text(board.save_failures), "Could not save standings.json: Is a directory\t");

    std::filesystem::remove(dir / "standings.json");
    CaptureStdout();
    for (auto t = 21s; t <= 30s; t += 1s) tick(board, T0 + t, false);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(board.save_failures.empty());
    EXPECT_EQ(load_standings(dir.path()).pilots, board.standings.pilots);
}

TEST(AutoSave, SaveAllReportsEachFailingFileOnceAndClearsOnSuccess) {
    ScratchDir dir;
    ThreatBoard board = board_in(dir);
    std::filesystem::create_directory(dir / "pilots.json");
    CaptureStdout();
    save_all(board);
    wait_for_saves(board);
    save_all(board);
    wait_for_saves(board);
    EXPECT_EQ(GetCapturedStdout(), "could not save pilots.json: Is a directory\n");
    EXPECT_EQ(board.save_failures.count("pilots.json"), 1u);
    std::filesystem::remove(dir / "pilots.json");
    save_all(board);
    wait_for_saves(board);
    EXPECT_TRUE(board.save_failures.empty());
}

}  // namespace
}  // namespace vigilor
