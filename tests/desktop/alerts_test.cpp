// The alert's notification under a real notification daemon (dunst on a private session bus,
// started by run.sh) and its sound through a stand-in player; with no notification service
// the alert does what it can and returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/desktop/alerts.hpp"
#include "platform/job_pool.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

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

bool daemon_running() { return run("dunstctl is-paused 2>/dev/null").find("false") != std::string::npos; }

TEST(Alerts, OneNotificationWithTitleAndNamesAndTheSoundWhenAsked) {
    if (std::getenv("VIGILOR_NO_NOTIFICATIONS")) GTEST_SKIP() << "run without a notification service";
    ASSERT_TRUE(daemon_running()) << "dunst is not on the session bus";
    const std::string before = received();
    auto sound = std::make_shared<CountingSound>();
    DesktopAlerts alerts(nullptr, sound);  // no job pool: the job runs here
    alerts.send({"2 hostiles arrived", "Alpha One [RDA] 95%\nBravo & <Two> [RED]"}, true);
    const std::string after = received();
    EXPECT_EQ(count(after, "\"summary\""), count(before, "\"summary\"") + 1) << after;
    EXPECT_NE(after.find("2 hostiles arrived"), std::string::npos) << after;
    EXPECT_NE(after.find("Alpha One [RDA] 95%"), std::string::npos) << after;
    EXPECT_NE(after.find("Bravo"), std::string::npos) << after;
    EXPECT_EQ(sound->plays.load(), 1);

    alerts.send({"1 hostile arrived", "Charlie Three"}, false);
    EXPECT_NE(received().find("1 hostile arrived"), std::string::npos);
    EXPECT_EQ(sound->plays.load(), 1);  // the sound switch off
}

// Through the job pool, as the program sends it: send() returns at once.
TEST(Alerts, SentAsABackgroundJob) {
    if (std::getenv("VIGILOR_NO_NOTIFICATIONS")) GTEST_SKIP() << "run without a notification service";
    auto pool = std::make_shared<JobPool>(2, std::chrono::milliseconds(100));
    auto sound = std::make_shared<CountingSound>();
    DesktopAlerts alerts(pool, sound);
    alerts.send({"3 non-blues arrived", "Delta Four\nEcho Five\nFoxtrot Six"}, true);
    for (int i = 0; i < 50 && sound->plays.load() == 0; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sound->plays.load(), 1);
    std::string history;
    for (int i = 0; i < 20 && history.find("3 non-blues arrived") == std::string::npos; ++i) history = received();
    EXPECT_NE(history.find("3 non-blues arrived"), std::string::npos) << history;
}

// run.sh runs this one alone with no session bus at all.
TEST(Alerts, NoNotificationServiceIsNoError) {
    if (!std::getenv("VIGILOR_NO_NOTIFICATIONS")) GTEST_SKIP() << "run with a notification service";
    auto sound = std::make_shared<CountingSound>();
    DesktopAlerts alerts(nullptr, sound);
    const auto start = std::chrono::steady_clock::now();
    alerts.send({"1 hostile arrived", "Alpha One"}, true);
    alerts.send({"1 hostile arrived", "Bravo Two"}, true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(sound->plays.load(), 2);
    theme_sound()->play();  // the real player with no sound system: nothing happens
}

}  // namespace
}  // namespace vigilor
