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

#include <gio/gio.h>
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

// Counts the service's NotificationClosed signals as they reach this process's session bus
// connection (the one the alerts share), on a main context of its own.
class ClosedSignals {
public:
    ClosedSignals() {
        g_main_context_push_thread_default(context_);  // the callbacks come on `context_`
        connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (connection_)
            subscription_ = g_dbus_connection_signal_subscribe(
                connection_, nullptr, "org.freedesktop.Notifications", "NotificationClosed",
                "/org/freedesktop/Notifications", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &ClosedSignals::closed, this,
                nullptr);
        g_main_context_pop_thread_default(context_);
    }
    ~ClosedSignals() {
        if (connection_) {
            g_dbus_connection_signal_unsubscribe(connection_, subscription_);
            g_object_unref(connection_);
        }
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_unref(context_);
    }
    ClosedSignals(const ClosedSignals&) = delete;
    ClosedSignals& operator=(const ClosedSignals&) = delete;

    bool subscribed() const { return subscription_ != 0; }

    // Runs the context until `count` signals came (true) or `limit` passed (false). Then a
    // round trip to the bus: the connection hands out each message it receives to every
    // subscriber before it reads the next, so every signal that came before the reply has
    // reached every main context it is for.
    bool wait_for(int count, std::chrono::milliseconds limit) {
        bool late = false;
        GSource* timer = g_timeout_source_new(static_cast<guint>(limit.count()));
        g_source_set_callback(timer, &ClosedSignals::time_up, &late, nullptr);
        g_source_attach(timer, context_);
        while (seen_ < count && !late) g_main_context_iteration(context_, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
        GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        return seen_ >= count;
    }
    int seen() const { return seen_; }

private:
    static gboolean time_up(gpointer late) {
        *static_cast<bool*>(late) = true;
        return G_SOURCE_REMOVE;
    }
    static void closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                       gpointer self) {
        ++static_cast<ClosedSignals*>(self)->seen_;
    }

    GMainContext* context_ = g_main_context_new();
    GDBusConnection* connection_ = nullptr;
    guint subscription_ = 0;
    int seen_ = 0;
};

// The service's signals (NotificationClosed for each one shown) are dispatched on the
// alerts' thread: none is left waiting on the program's default main context, which the
// program never runs.
TEST_F(Alerts, NoSignalsLeftWaitingOnTheDefaultContext) {
    ClosedSignals signals;
    ASSERT_TRUE(signals.subscribed());
    const int waves = 20;
    AlertQueueLimits limits;
    limits.waiting_max = waves;  // every wave shown, none giving way to the next
    DesktopAlerts alerts(std::make_shared<CountingSound>(), limits);
    for (int i = 0; i < waves; ++i) alerts.send({"Wave " + std::to_string(i), "Golf Seven"}, false);
    ASSERT_TRUE(received_within("Wave " + std::to_string(waves - 1), 10s));
    run("dunstctl close-all");
    // Each wave was closed, and the signal of each has reached this process.
    ASSERT_TRUE(signals.wait_for(waves, 10s)) << signals.seen() << " closing signals came";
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
