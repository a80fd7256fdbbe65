// The alert's notification under a real notification daemon (dunst on a private session bus,
// started by run.sh) and its sound through a stand-in player; with no notification service
// the alert does what it can and returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <glib.h>

#include "platform/desktop/alerts.hpp"
#include "platform/job_pool.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class CountingSound : public AlertSound {
public:
    void play() override { ++plays; }
    std::atomic<int> plays{0};
};

std::string run(const char* command) {
    std::string out;
    if (FILE* pipe = ::popen(command, "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::size_t count(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// What dunst received: every notification is closed into its history first.
std::string received() {
    run("dunstctl close-all");
    std::this_thread::sleep_for(200ms);
    return run("dunstctl history");
}

// Whether dunst received a notification with `title` within `limit`.
bool received_within(const std::string& title, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    do {
        run("dunstctl close-all");
        if (run("dunstctl history").find(title) != std::string::npos) return true;
        std::this_thread::sleep_for(20ms);
    } while (Clock::now() < deadline);
    return false;
}

bool plays_within(const CountingSound& sound, int plays, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (sound.plays.load() < plays && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    return sound.plays.load() >= plays;
}

bool daemon_running() { return run("dunstctl is-paused 2>/dev/null").find("false") != std::string::npos; }

class Alerts : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("VIGILOR_NO_NOTIFICATIONS")) GTEST_SKIP() << "run without a notification service";
        ASSERT_TRUE(daemon_running()) << "dunst is not on the session bus";
    }
};

TEST_F(Alerts, OneNotificationWithTitleAndNamesAndTheSoundWhenAsked) {
    const std::string before = received();
    auto sound = std::make_shared<CountingSound>();
    DesktopAlerts alerts(sound);
    alerts.send({"2 hostiles arrived", "Alpha One [RDA] 95%\nBravo & <Two> [RED]"}, true);
    ASSERT_TRUE(received_within("2 hostiles arrived", 5s));
    const std::string after = received();
    EXPECT_EQ(count(after, "\"summary\""), count(before, "\"summary\"") + 1) << after;
    EXPECT_NE(after.find("Alpha One [RDA] 95%"), std::string::npos) << after;
    EXPECT_NE(after.find("Bravo"), std::string::npos) << after;
    EXPECT_EQ(sound->plays.load(), 1);

    alerts.send({"1 hostile arrived", "Charlie Three"}, false);
    EXPECT_TRUE(received_within("1 hostile arrived", 5s));
    EXPECT_EQ(sound->plays.load(), 1);  // the sound switch off
}

// The lookups' pool of a big Local has every thread blocked on a slow service and a queue
// behind them: the alert does not wait for any of it.
TEST_F(Alerts, ComeAtOnceWhileTheJobPoolIsBlocked) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();  // shared with the pool's jobs, which may outlive the test
    auto pool = std::make_shared<JobPool>(4, std::chrono::milliseconds(100));
    for (int i = 0; i < 1000; ++i)
        pool->submit([gate] {
            std::unique_lock lock(gate->mutex);
            gate->cv.wait(lock, [&] { return gate->open; });
        });
    for (int i = 0; i < 200 && pool->threads() < 4; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(pool->idle_threads(), 0u);

    auto sound = std::make_shared<CountingSound>();
    DesktopAlerts alerts(sound);
    alerts.send({"3 non-blues arrived", "Delta Four\nEcho Five\nFoxtrot Six"}, true);
    EXPECT_TRUE(plays_within(*sound, 1, 1s));
    EXPECT_TRUE(received_within("3 non-blues arrived", 1s));
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->cv.notify_all();
}

// The service's signals (NotificationClosed for each one shown) are dispatched on the
// alerts' thread: none is left waiting on the program's default main context, which the
// program never runs.
TEST_F(Alerts, NoSignalsLeftWaitingOnTheDefaultContext) {
    DesktopAlerts alerts(std::make_shared<CountingSound>());
    for (int i = 0; i < 20; ++i) alerts.send({"Wave " + std::to_string(i), "Golf Seven"}, false);
    ASSERT_TRUE(received_within("Wave 19", 10s));
    run("dunstctl close-all");
    std::this_thread::sleep_for(500ms);  // the closing signals reach the program
    EXPECT_FALSE(g_main_context_pending(nullptr));
}

// run.sh runs this one alone with no session bus at all.
TEST(AlertsWithoutService, NoNotificationServiceIsNoError) {
    if (!std::getenv("VIGILOR_NO_NOTIFICATIONS")) GTEST_SKIP() << "run with a notification service";
    auto sound = std::make_shared<CountingSound>();
    {
        DesktopAlerts alerts(sound);
        alerts.send({"1 hostile arrived", "Alpha One"}, true);
        alerts.send({"1 hostile arrived", "Bravo Two"}, true);
        EXPECT_TRUE(plays_within(*sound, 2, 10s));
    }
    EXPECT_EQ(sound->plays.load(), 2);
    theme_sound()->play();  // the real player with no sound system: nothing happens
}

}  // namespace
}  // namespace vigilor
