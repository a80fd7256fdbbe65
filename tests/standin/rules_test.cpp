#include <gtest/gtest.h>

#include "rules.hpp"

using namespace std::chrono_literals;
using vigilor::standin::Clock;
using vigilor::standin::ErrorBudget;
using vigilor::standin::FloatingWindow;
using vigilor::standin::TokenBucket;

TEST(TokenBucket, AllowsABurstOfOneSecondThenAsksToWait) {
    Clock::time_point t0{};
    TokenBucket bucket(10.0, t0);
    // take returns nothing when the request may go ahead and otherwise the whole seconds to wait.
    // The missing token is only 100 ms away at ten per second, yet the answer below is 1.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(bucket.take(t0)) << i;
    EXPECT_EQ(bucket.take(t0), 1);
    EXPECT_FALSE(bucket.take(t0 + 100ms));  // one token back
    EXPECT_EQ(bucket.take(t0 + 100ms), 1);
}

TEST(TokenBucket, RetryAfterCoversASlowRefill) {
    Clock::time_point t0{};
    TokenBucket bucket(0.25, t0);  // one request every four seconds
    EXPECT_FALSE(bucket.take(t0 + 4s));
    EXPECT_EQ(bucket.take(t0 + 4s), 4);
    // Three seconds at 0.25 per second give back 0.75 of a token, and the missing 0.25 takes one
    // more second.
    EXPECT_EQ(bucket.take(t0 + 7s), 1);
}

TEST(ErrorBudget, RunsOutAndComesBackAtTheWindowEnd) {
    Clock::time_point t0{};
    ErrorBudget budget(3, 60s, t0);
    EXPECT_EQ(budget.state(t0).remain, 3);
    EXPECT_EQ(budget.state(t0).reset_seconds, 60);
    // Five errors against a budget of three: spending past the end is allowed and carries no debt
    // into the next window, which starts at 60 s with the full 3. Windows run from t0, not from
    // the first error, hence 60 - 10 = 50 seconds left here and 59 at 61 s.
    for (int i = 0; i < 5; ++i) budget.spend(t0 + 10s);
    EXPECT_TRUE(budget.exhausted(t0 + 10s));
    EXPECT_EQ(budget.state(t0 + 10s).reset_seconds, 50);
    EXPECT_TRUE(budget.exhausted(t0 + 59s));
    EXPECT_EQ(budget.state(t0 + 60s).remain, 3);
    EXPECT_EQ(budget.state(t0 + 61s).reset_seconds, 59);
}

TEST(FloatingWindow, AllowsTheBurstInAnyWindowAndTellsWhatIsLeft) {
    Clock::time_point t0{};
    FloatingWindow window(3, 200ms);
    EXPECT_EQ(window.take(t0).remaining, 2u);
    EXPECT_EQ(window.take(t0 + 50ms).remaining, 1u);
    EXPECT_TRUE(window.take(t0 + 100ms).allowed);
    const auto refused = window.take(t0 + 150ms);
    EXPECT_FALSE(refused.allowed);
    EXPECT_EQ(refused.retry_after_s, 1);  // whole seconds, as ESI sends them
    // The window now holds 50, 100 and 200 ms, so 240 ms is refused, and 250 ms passes because the
    // arrival at 50 ms has just turned 200 ms old.
    EXPECT_TRUE(window.take(t0 + 200ms).allowed);   // the first arrival has left the window
    EXPECT_FALSE(window.take(t0 + 240ms).allowed);  // the refusal took no place in it
    EXPECT_TRUE(window.take(t0 + 250ms).allowed);
}
