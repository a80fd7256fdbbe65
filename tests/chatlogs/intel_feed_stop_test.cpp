// The feed's switch turned in the middle of a reader's long work: the frame never waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

#include "chatlogs/feed_harness.hpp"

namespace vigilor::chatlogs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ANY_INTEL;
using testing::append;
using testing::Clock;
using testing::eventually;
using testing::FeedRun;
using testing::LOGS;
using testing::message;
using testing::ScratchDir;
using testing::Steady;

// The switch turned off while a reader looks back through a big Local log: the frame's calls
// return at once, whatever the reader is doing (here it is held inside its look back until
// they have returned), and the reader ends in the middle of its look.
TEST(IntelFeed, SwitchingOffInTheMiddleOfALongLookBackNeverWaits) {
    ScratchDir home;
    const fs::path folder = home / "Documents" / LOGS;
    fs::create_directories(folder);
    const fs::path log = folder / "Local_20261217_110512_2112345678.txt";
    const std::string line = message(Clock::now() - 2h, "Someone", "old chatter, nothing about where anyone is");
    std::string block;
    while (block.size() < (1u << 20)) block += line;
    append(log, testing::header("local", "Local", "Mark Ashford", Clock::now() - 3h));
    {
        std::ofstream out(log, std::ios::binary | std::ios::app);
        for (int i = 0; i < 32; ++i) out << block;
    }
    std::atomic<std::size_t> asked{0};
    std::promise<void> under_way, released;
    std::shared_future<void> release = released.get_future().share();
    std::atomic<bool> held{false};
    KeepOld keep = [&](const ChatMessage&) {
        if (++asked == 1000) {
            held = true;
            under_way.set_value();
            release.wait_for(10s);  // long enough to tell a frame that waited from one that did not
            held = false;
        }
        return false;
    };
    FeedRun run(home, keep);
    const long copies = run.wake_copies.use_count();
    run.follow(true, "", Steady::now());
    ASSERT_EQ(under_way.get_future().wait_for(60s), std::future_status::ready);

    run.feed.follow(false, "", ANY_INTEL, Steady::now());
    EXPECT_TRUE(run.feed.take().empty());
    EXPECT_FALSE(run.feed.status().on);
    run.feed.follow(true, "", ANY_INTEL, Steady::now());  // and on again, at once
    run.feed.take();
    run.feed.status();
    run.feed.follow(false, "", ANY_INTEL, Steady::now());
    EXPECT_TRUE(held) << "a frame call waited for the reader";
    released.set_value();
    EXPECT_TRUE(eventually([&] { return run.wake_copies.use_count() == copies; }));
    EXPECT_LT(asked.load(), 100000u) << "the look back ran to its end";
}

}  // namespace
}  // namespace vigilor::chatlogs
