// The table's sort while the lookups write the pilots it sorts.
#include "core/view/threatsort.hpp"

#include <gtest/gtest.h>

#include "support/board_fixture.hpp"

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vigilor {
namespace {

using testing::board_of;

Pilot named(std::string name) {
    Pilot p;
    p.name = std::move(name);
    return p;
}

// Values read once per pilot: a refresh changing kills in the middle of a sort can move a
// pilot, never lose or duplicate one.
TEST(ThreatSort, SortsWhileValuesChange) {
    std::vector<Pilot> pilots;
    for (int i = 0; i < 300; ++i) pilots.push_back(named("p" + std::to_string(1000 + i)));
    const auto list = board_of(pilots);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        uint64_t n = 0;
        while (!stop.load()) {
            for (const auto& h : list) h->write()->kills = (n++ * 7919) % 13;
        }
    });
    for (int round = 0; round < 100; ++round) {
        auto copy = list;
        sort_pilots(copy, static_cast<uint8_t>(round % 2 == 0 ? 2 : 0), static_cast<uint8_t>(round % 3));
        std::set<const Locked<Pilot>*> seen;
        for (const auto& h : copy) seen.insert(h.get());
        EXPECT_EQ(copy.size(), list.size()) << "round " << round;
        EXPECT_EQ(seen.size(), list.size()) << "round " << round;
        if (seen.size() != list.size()) break;  // the writer is stopped and joined below
    }
    stop = true;
    writer.join();
}

}  // namespace
}  // namespace vigilor
