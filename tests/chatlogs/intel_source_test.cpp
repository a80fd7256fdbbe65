// The intel's sources without a window: the carried map read when wanted and handed to the
// board, and the feed switched by the board's settings.
#include "platform/chatlogs/intel_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "chatlogs/reader_harness.hpp"

namespace vigilor::chatlogs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::append;
using testing::Clock;
using testing::message;
using testing::ScratchDir;
using Steady = std::chrono::steady_clock;

// Calls follow() as frames would, until `done` holds (30 s at most: the map is read under the
// sanitizers); whether it did.
template <class Done>
bool frames_until(IntelSource& source, ThreatBoard& board, Done done) {
    const auto deadline = Steady::now() + 30s;
    while (Steady::now() < deadline) {
        source.follow(board, Steady::now());
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(IntelSource, TheMapIsReadOnlyOnceWantedAndThenHandedToTheBoard) {
    ScratchDir home;
    IntelSource source([] {}, ChatLogsSearch{home.path(), {}, {}, {}});
    ThreatBoard board;
    source.follow(board, Steady::now());
    EXPECT_TRUE(source.settled());  // nothing asked: nothing read
    EXPECT_FALSE(board.intel.map);
    EXPECT_FALSE(source.status().on);

    board.configuration.show_map = true;  // the map window alone
    ASSERT_TRUE(frames_until(source, board, [&] { return board.intel.map != nullptr; }));
    EXPECT_NE(board.intel.map->find("Jita"), nullptr);
    EXPECT_FALSE(source.status().on);
    EXPECT_TRUE(source.take().empty());
    ASSERT_TRUE(board.intel.ships);  // along with the map
    EXPECT_TRUE(board.intel.ships->contains("sabre"));
}

// A Local log whose location line is hours old, beside chatter of the last minutes: the
// intel switched on reads it back to that line.
TEST(IntelSource, WithTheIntelOnAFoundLocalLogSaysWhereItsCharacterIs) {
    ScratchDir home;
    const fs::path folder = home / "Documents" / "EVE" / "logs" / "Chatlogs";
    fs::create_directories(folder);
    const auto now = Clock::now();
    append(folder / "Local_20261217_110512_2112345678.txt",
           testing::header("local", "Local", "Mark Ashford", now - 4h) +
               message(now - 3h, "EVE System", "Channel changed to Local : Jita*") +
               message(now - 2h, "Someone", "o7") + message(now - 1min, "Someone", "recent"));
    IntelSource source([] {}, ChatLogsSearch{home.path(), {}, {}, {}});
    ThreatBoard board;
    board.configuration.watch_intel = true;
    std::vector<std::string> texts;
    ASSERT_TRUE(frames_until(source, board, [&] {
        for (auto& m : source.take()) texts.push_back(m.text);
        return texts.size() >= 2;
    }));
    EXPECT_EQ(texts, (std::vector<std::string>{"Channel changed to Local : Jita*", "recent"}));
    ASSERT_TRUE(board.intel.map);
    const auto status = source.status();
    EXPECT_TRUE(status.on);
    ASSERT_EQ(status.folders.size(), 1u);
    EXPECT_EQ(status.folders.front().path, folder);

    board.configuration.watch_intel = false;
    source.follow(board, Steady::now());
    EXPECT_FALSE(source.status().on);
    EXPECT_TRUE(source.take().empty());
    EXPECT_TRUE(board.intel.map);  // the map stays
}

TEST(IntelSource, AMapThatDoesNotReadIsSaidOnce) {
    ScratchDir home;
    testing::CapturedDiagnostics diagnostics;
    IntelSource source([] {}, ChatLogsSearch{home.path(), {}, {}, {}}, {}, {"not a map", ""});
    ThreatBoard board;
    board.configuration.watch_intel = true;
    ASSERT_TRUE(frames_until(source, board, [&] { return source.settled(); }));
    for (int frame = 0; frame < 3; ++frame) source.follow(board, Steady::now());
    EXPECT_FALSE(board.intel.map);
    const auto status = source.status();
    EXPECT_TRUE(status.on);
    EXPECT_NE(status.problem.find("star map"), std::string::npos) << status.problem;
    EXPECT_EQ(diagnostics.count("star map"), 1u);
    EXPECT_TRUE(source.take().empty());
}

}  // namespace
}  // namespace vigilor::chatlogs
