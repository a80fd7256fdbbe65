// The store killed at random moments while it saves, as by SIGKILL or a power cut: a child
// process changes the standings and pilots and saves everything, over and over; the parent
// kills it after a random delay drawn from a fixed seed. After every kill each file that
// exists reads back, nothing was kept aside as unreadable, every save the child finished is
// on disk, and no temporary file survives the next start.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "core/store/atomic_file.hpp"
#include "core/board/autosave.hpp"
#include "core/board/board.hpp"
#include "core/store/configuration_file.hpp"
#include "core/records/diagnostics.hpp"
#include "core/store/store_files.hpp"
#include "core/scratch_dir.hpp"

namespace vigilor {
namespace {

using testing::ScratchDir;

// The child: saves generation after generation, and after each finished save writes the
// generation's number to `report`.
[[noreturn]] void save_forever(const std::filesystem::path& dir, int report) {
    ThreatBoard board;
    board.data_dir = dir;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "Pilot " + std::to_string(i);
        board.store.emplace(name, make_handle(new_pilot(name)));
    }
    for (long generation = 1;; ++generation) {
        board.standings.pilots["Generation " + std::to_string(generation)] = {StandingLevel::Bad, Visibility::Visible};
        board.ship_cache->write()->insert_or_assign(static_cast<uint64_t>(generation), "Hull");
        save_all(board);
        wait_for_saves(board);
        if (::write(report, &generation, sizeof generation) != sizeof generation) ::_exit(1);
    }
}

// Whether a temporary file (".<name>.tmp-<pid>-<n>", a write not yet committed) is in `dir`.
bool write_under_way(const std::filesystem::path& dir) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(".tmp-") != std::string::npos) return true;
    return false;
}

// Waits until a write is under way in `dir`; false when none began within a minute (the
// child saves without pause, so a write is never far off).
bool wait_for_a_write(const std::filesystem::path& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!write_under_way(dir)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(KillDuringSave, EveryKillLeavesReadableFilesWithEveryFinishedSave) {
    const unsigned seed = 20261216;
    const int rounds = 25;
    std::printf("kill seed %u, %d rounds\n", seed, rounds);
    std::mt19937 rng(seed);
    ScratchDir dir;
    int torn = 0;
    for (int round = 0; round < rounds; ++round) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            save_forever(dir.path(), pipe_fds[1]);
        }
        ::close(pipe_fds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 400));
        // Every other round the kill waits, after its delay, until a file is being written,
        // so that kills land in the middle of writes and not only between them.
        const bool writing = round % 2 == 0 || wait_for_a_write(dir.path());
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(writing) << "round " << round << ": no write began";
        long finished = 0, generation = 0;
        while (::read(pipe_fds[0], &generation, sizeof generation) == sizeof generation) finished = generation;
        ::close(pipe_fds[0]);

        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            ASSERT_EQ(name.find("unreadable"), std::string::npos) << name;
            if (name.find(".tmp-") != std::string::npos) ++torn;
        }
        const auto text = [&](std::string_view name) {
            return std::string(read_whole_file(dir / std::string(name)).text());
        };
        if (finished > 0) {
            const auto standings = parse_standings(text(STANDINGS_FILE));
            ASSERT_TRUE(standings) << "round " << round;
            EXPECT_TRUE(standings->pilots.contains("Generation " + std::to_string(finished))) << "round " << round;
            EXPECT_TRUE(parse_pilots(text(PILOTS_FILE))) << "round " << round;
            EXPECT_TRUE(parse_ship_map(text(SHIPS_FILE))) << "round " << round;
            EXPECT_TRUE(parse_ticker_map(text(CORPORATIONS_FILE))) << "round " << round;
            EXPECT_TRUE(parse_ticker_map(text(ALLIANCES_FILE))) << "round " << round;
            EXPECT_TRUE(parse_configuration(text(CONFIG_FILE))) << "round " << round;
        }
        // The next start reads everything back and clears what the kill left half-written.
        set_diagnostic_sink([](std::string_view line) { ADD_FAILURE() << line; });
        auto board = open_board(dir.path());
        set_diagnostic_sink(nullptr);
        ASSERT_TRUE(board);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
    std::printf("%d kills, %d of them during a save\n", rounds, torn);
    EXPECT_GT(torn, 0) << "no kill landed in the middle of a write: the files were never tested half-written";
}

}  // namespace
}  // namespace vigilor
