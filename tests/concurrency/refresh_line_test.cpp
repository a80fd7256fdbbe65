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

}  // namespace
}  // namespace vigilor
