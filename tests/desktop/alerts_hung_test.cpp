// The alerts against a notification service that hangs: a stand-in owns the service's name on a
// session bus of its own (run.sh starts one) and keeps its calls unanswered until told to
// answer. The waiting alerts stay few, the sounds do not wait, and once it answers nothing
// past its time is shown; one shown anyway, answered too late, is closed again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "notification_standin.hpp"
#include "platform/desktop/alerts.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;
using testing::NotificationStandIn;
using Calls = std::vector<NotificationStandIn::Call>;

class CountingSound : public AlertSound {
public:
    void play() override { ++plays; }
    std::atomic<int> plays{0};
};

bool plays_within(const CountingSound& sound, int plays, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (sound.plays.load() < plays && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    return sound.plays.load() >= plays;
}

// The alerts' clock, moved on by the test.
class TestClock {
public:
    std::function<AlertClock::time_point()> function() {
        return [this] { return AlertClock::now() + std::chrono::milliseconds(ahead_ms_.load()); };
    }
    void advance(std::chrono::milliseconds by) { ahead_ms_ += by.count(); }

private:
    std::atomic<long long> ahead_ms_{0};
};

std::function<bool(const Calls&)> asked(const std::string& method, std::size_t times) {
    return [method, times](const Calls& calls) {
        std::size_t n = 0;
        for (const auto& call : calls) n += call.method == method ? 1 : 0;
        return n >= times;
    };
}

std::function<bool(const Calls&)> shown(const std::string& title) {
    return [title](const Calls& calls) {
        for (const auto& call : calls)
            if (call.method == "Notify" && call.summary == title) return true;
        return false;
    };
}

AlertMessage alert(const std::string& title) { return {title, "Alpha One [RDA] 95%"}; }

class HungService : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("VIGILOR_STANDIN_BUS")) GTEST_SKIP() << "run.sh runs these on a session bus of their own";
    }
    TestClock clock;  // outlives the alerts that read it
};

// Fifty alerts while the service hangs: one question out, four alerts waiting, the sounds
// played. Once the service answers (after the alerts' thirty seconds), none of them is shown.
TEST_F(HungService, TheQueueStaysBoundedAndNothingStaleShowsOnceItAnswers) {
    NotificationStandIn service(NotificationStandIn::Holds::Everything);
    ASSERT_TRUE(service.owns_name());
    auto sound = std::make_shared<CountingSound>();
    DesktopAlerts alerts(sound, AlertQueueLimits{4, 30s, 60s}, clock.function());
    for (int i = 0; i < 50; ++i) {
        alerts.send(alert("Stale " + std::to_string(i)), true);
        EXPECT_LE(alerts.waiting(), 4u);
    }
    EXPECT_TRUE(plays_within(*sound, 50, 5s));  // the sounds never wait for the service
    ASSERT_TRUE(service.wait_for(asked("GetCapabilities", 1), 5s));
    EXPECT_EQ(alerts.waiting(), 4u);
    EXPECT_EQ(service.calls().size(), 1u);  // no notification handed to a service that hangs

    clock.advance(31s);
    service.answer_all();
    alerts.send(alert("Fresh"), false);
    ASSERT_TRUE(service.wait_for(shown("Fresh"), 5s));
    EXPECT_EQ(service.notified(), std::vector<std::string>{"Fresh"});
    EXPECT_LE(service.count("GetCapabilities"), 2u);  // one question at a time
    EXPECT_EQ(alerts.waiting(), 0u);
}

// Within their time, the newest alerts wait (the oldest give way) and are shown in order
// once the service answers.
TEST_F(HungService, TheNewestWaitAndAreShownInOrder) {
    NotificationStandIn service(NotificationStandIn::Holds::Everything);
    ASSERT_TRUE(service.owns_name());
    DesktopAlerts alerts(std::make_shared<CountingSound>(), AlertQueueLimits{4, 30s, 60s}, clock.function());
    for (int i = 0; i < 10; ++i) alerts.send(alert("Alert " + std::to_string(i)), false);
    ASSERT_TRUE(service.wait_for(asked("GetCapabilities", 1), 5s));
    service.answer_all();
    ASSERT_TRUE(service.wait_for(shown("Alert 9"), 5s));
    EXPECT_EQ(service.notified(), (std::vector<std::string>{"Alert 6", "Alert 7", "Alert 8", "Alert 9"}));
    EXPECT_EQ(alerts.waiting(), 0u);
}

// A service that answers the question but hangs on the notification: the alerts behind it
// wait; when its answer comes past the alert's time, the notification is closed at once, and
// those behind, past their time too, are never shown.
TEST_F(HungService, ANotificationAnsweredTooLateIsClosed) {
    NotificationStandIn service(NotificationStandIn::Holds::Notifications);
    ASSERT_TRUE(service.owns_name());
    DesktopAlerts alerts(std::make_shared<CountingSound>(), AlertQueueLimits{4, 30s, 60s}, clock.function());
    alerts.send(alert("Late"), false);
    ASSERT_TRUE(service.wait_for(shown("Late"), 5s));
    alerts.send(alert("Behind"), false);
    clock.advance(31s);
    service.answer_all();
    ASSERT_TRUE(service.wait_for(asked("CloseNotification", 1), 5s));
    Calls calls = service.calls();
    guint32 late_id = 0;
    for (const auto& call : calls)
        if (call.method == "Notify" && call.summary == "Late") late_id = call.id;
    EXPECT_EQ(calls.back().id, late_id);
    EXPECT_NE(late_id, 0u);

    alerts.send(alert("Fresh"), false);
    ASSERT_TRUE(service.wait_for(shown("Fresh"), 5s));
    EXPECT_EQ(service.notified(), (std::vector<std::string>{"Late", "Fresh"}));
    EXPECT_EQ(service.count("CloseNotification"), 1u);
}

// A question left unanswered past its limit is asked again; the alert is shown once, when an
// answer comes.
TEST_F(HungService, AnUnansweredQuestionIsAskedAgain) {
    NotificationStandIn service(NotificationStandIn::Holds::Everything);
    ASSERT_TRUE(service.owns_name());
    DesktopAlerts alerts(std::make_shared<CountingSound>(), AlertQueueLimits{4, 30s, 200ms}, clock.function());
    alerts.send(alert("Waiting"), false);
    ASSERT_TRUE(service.wait_for(asked("GetCapabilities", 3), 10s));
    EXPECT_TRUE(service.notified().empty());
    EXPECT_EQ(alerts.waiting(), 1u);
    service.answer_all();
    ASSERT_TRUE(service.wait_for(shown("Waiting"), 5s));
    EXPECT_EQ(alerts.waiting(), 0u);
    alerts.send(alert("Next"), false);  // after "Waiting", whose answer has come
    ASSERT_TRUE(service.wait_for(shown("Next"), 5s));
    EXPECT_EQ(service.notified(), (std::vector<std::string>{"Waiting", "Next"}));
}

}  // namespace
}  // namespace vigilor
