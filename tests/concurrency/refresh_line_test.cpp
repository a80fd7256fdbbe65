// The order of waiting work by threat: pilots taken from the refresh line, and requests
// started by a lane, most threatening first, first come first served among equals, as the
// standings stand when the turn comes.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/lookup/refresh_line.hpp"
#include "platform/scheduler_lane.hpp"

namespace vigilor {
namespace {

PilotHandle pilot_with(const std::string& name, std::vector<StandingEntry> standing) {
    Pilot p = new_pilot(name);
    if (!standing.empty()) p.standing = std::move(standing);
    return make_handle(p);
}

constexpr auto VISIBLE = Visibility::Visible;

TEST(ThreatRank, BadFirstThenNoneThenBlueThenIgnored) {
    using K = StandingKind;
    using L = StandingLevel;
    struct Case { std::vector<StandingEntry> standing; int rank; };
    const Case cases[] = {
        {{}, 1},
        {{{K::Personal, L::Neutral, VISIBLE}}, 1},
        {{{K::Alliance, L::Terrible, VISIBLE}}, 0},
        {{{K::Corporation, L::Bad, VISIBLE}, {K::Alliance, L::DarkBlue, VISIBLE}}, 0},
        {{{K::Corporation, L::LightBlue, VISIBLE}}, 2},
        {{{K::Personal, L::DarkBlue, VISIBLE}}, 2},
        {{{K::Personal, L::Bad, Visibility::Ignored}}, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(threat_rank(*pilot_with("P", c.standing)->read()), c.rank);
}

TEST(RefreshLine, TakesByThreatAsItStandsWhenTaken) {
    RefreshLine line;
    auto blue = pilot_with("Blue", {{StandingKind::Alliance, StandingLevel::DarkBlue, VISIBLE}});
    auto first = pilot_with("First", {});
    auto second = pilot_with("Second", {});
    auto ignored = pilot_with("Ignored", {{StandingKind::Personal, StandingLevel::None, Visibility::Ignored}});
    auto later_red = pilot_with("Later Red", {});
    for (const auto& p : {blue, ignored, first, second, later_red}) line.push(p);
    // Learned while waiting: this pilot's corporation is hostile.
    later_red->write()->standing = std::vector<StandingEntry>{{StandingKind::Corporation, StandingLevel::Bad, VISIBLE}};
    std::vector<std::string> order;
    while (auto p = line.take()) order.push_back((*p)->read()->name);
    EXPECT_EQ(order, (std::vector<std::string>{"Later Red", "First", "Second", "Blue", "Ignored"}));
    EXPECT_EQ(line.size(), 0u);
}

// A large paste's line: each take looks at a few ranks, not at every waiting pilot (which
// made a 1,500-pilot paste read ranks a million times); ranks are read again only after a while.
TEST(RefreshLine, ATakeDoesNotReadEveryWaitingPilot) {
    std::atomic<std::size_t> reads{0};
    RefreshLine::Clock::time_point now{};
    RefreshLine line([&](const Pilot& p) { ++reads; return threat_rank(p); }, [&] { return now; });
    constexpr std::size_t N = 1500;
    std::vector<PilotHandle> pilots;
    for (std::size_t i = 0; i < N; ++i) pilots.push_back(pilot_with("P" + std::to_string(i), {}));
    for (const auto& p : pilots) line.push(p);
    for (std::size_t i = 0; i < N / 2; ++i) ASSERT_EQ(*line.take(), pilots[i]);
    EXPECT_LE(reads.load(), 2 * N);  // one reading at the push, one at the first take

    // Turned hostile while waiting: taken next once the ranks are read again.
    pilots[N - 1]->write()->standing = std::vector<StandingEntry>{{StandingKind::Alliance, StandingLevel::Terrible, VISIBLE}};
    now += RERANK_INTERVAL;
    EXPECT_EQ(*line.take(), pilots[N - 1]);
    EXPECT_EQ(*line.take(), pilots[N / 2]);
}

// Requests of one priority wait while the lane's only place is taken; their ranks change
// while they wait, and they start in the order the ranks give at that moment.
TEST(RequestLane, StartsTheLowestRankAmongEqualPriorities) {
    RequestLane lane(LaneLimits{1, {}}, steady_scheduler_clock());
    auto held = std::make_optional(lane.wait_turn(PRIORITY_STATS, 0));
    constexpr int N = 5;
    std::array<std::atomic<int>, N> ranks{};
    for (auto& r : ranks) r = 1;
    std::mutex mutex;
    std::vector<int> started;
    std::vector<std::thread> threads;
    for (int i = 0; i < N; ++i) {
        threads.emplace_back([&, i] {
            const std::function<int()> rank = [&ranks, i] { return ranks[static_cast<std::size_t>(i)].load(); };
            auto turn = lane.wait_turn(i == N - 1 ? PRIORITY_LISTS : PRIORITY_STATS, static_cast<uint64_t>(i + 1), rank);
            std::scoped_lock lock(mutex);
            started.push_back(i);
        });
        while (lane.waiting() < static_cast<std::size_t>(i + 1)) std::this_thread::yield();
    }
    ranks[3] = 0;  // turned hostile while waiting
    ranks[0] = 2;  // turned friendly
    ranks[4] = 0;  // lower priority: still last
    held.reset();
    for (auto& t : threads) t.join();
    EXPECT_EQ(started, (std::vector<int>{3, 1, 2, 0, 4}));
}

// A rank is read with none of the lane's lock held: a rank that takes a lock of its own (a
// pilot's) never holds it together with the lane's. This rank takes the lane's lock itself,
// which would deadlock were the lane's held around the reading.
TEST(RequestLane, ReadsRanksWithoutItsLock) {
    RequestLane lane(LaneLimits{1, {}}, steady_scheduler_clock());
    auto held = std::make_optional(lane.wait_turn(PRIORITY_STATS, 0));
    std::atomic<int> readings{0};
    const std::function<int()> rank = [&] {
        ++readings;
        return static_cast<int>(lane.waiting()) > 5 ? 0 : 1;
    };
    std::thread waiter([&] { auto turn = lane.wait_turn(PRIORITY_STATS, 1, rank); });
    while (lane.waiting() < 1) std::this_thread::yield();
    held.reset();
    waiter.join();
    EXPECT_GE(readings.load(), 1);
    EXPECT_EQ(lane.in_flight(), 0u);
}

}  // namespace
}  // namespace vigilor
