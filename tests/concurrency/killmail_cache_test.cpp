// The killmails kept during a run, shared by every refresh: many threads finding and storing
// at once keep the cache within its bound.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/lookup/killmail_cache.hpp"
#include "support/killmail_fixture.hpp"

namespace vigilor {
namespace {

using testing::mail;
using testing::ship_of;

TEST(KillmailCache, ManyThreadsStayWithinTheBound) {
    KillmailCache cache(100);
    std::vector<std::thread> threads;
    for (uint64_t t = 0; t < 4; ++t)
        threads.emplace_back([&cache, t] {
            for (uint64_t i = 0; i < 2000; ++i) {
                const uint64_t id = (i * 7 + t) % 300;
                if (auto found = cache.find(id, "h")) EXPECT_EQ(ship_of(found), id);
                else cache.insert(id, "h", mail(id));
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(cache.size(), 100u);
}

}  // namespace
}  // namespace vigilor
