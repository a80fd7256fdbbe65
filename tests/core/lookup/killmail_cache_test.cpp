// The killmails kept during a run: keyed by id and hash, bounded, least recently used out
// first, in memory of their own that turnover does not grow. (Its use from many threads at
// once is in tests/concurrency, which runs under ThreadSanitizer too.)
#include <gtest/gtest.h>

#include <memory_resource>
#include <vector>

#include "core/lookup/killmail_cache.hpp"
#include "support/killmail_fixture.hpp"

namespace vigilor {
namespace {

using testing::mail;
using testing::ship_of;

TEST(KillmailCache, FindsByIdAndHashTogether) {
    KillmailCache cache(10);
    cache.insert(1, "aa", mail(587));
    EXPECT_EQ(ship_of(cache.find(1, "aa")), 587u);
    EXPECT_FALSE(cache.find(1, "bb"));
    EXPECT_FALSE(cache.find(2, "aa"));
    cache.insert(1, "aa", mail(600));  // replaced, not added
    EXPECT_EQ(ship_of(cache.find(1, "aa")), 600u);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(KillmailCache, TheLeastRecentlyUsedGoesFirstPastTheCapacity) {
    KillmailCache cache(3);
    cache.insert(1, "h", mail(1));
    cache.insert(2, "h", mail(2));
    cache.insert(3, "h", mail(3));
    ASSERT_TRUE(cache.find(1, "h"));  // 2 is now the oldest use
    cache.insert(4, "h", mail(4));
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache.find(2, "h"));
    for (uint64_t kept : {1u, 3u, 4u}) EXPECT_EQ(ship_of(cache.find(kept, "h")), kept);
    cache.insert(3, "h", mail(30));  // storing again counts as a use: 1 is oldest now
    cache.insert(5, "h", mail(5));
    EXPECT_FALSE(cache.find(1, "h"));
    EXPECT_EQ(ship_of(cache.find(3, "h")), 30u);
}

// Counts what the cache holds from its upstream resource.
class CountingResource final : public std::pmr::memory_resource {
public:
    std::size_t held = 0, peak = 0;

private:
    void* do_allocate(std::size_t bytes, std::size_t align) override {
        held += bytes;
        peak = std::max(peak, held);
        return std::pmr::new_delete_resource()->allocate(bytes, align);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t align) override {
        held -= bytes;
        std::pmr::new_delete_resource()->deallocate(p, bytes, align);
    }
    bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
};

// A killmail of a shape that varies with its id: a few attackers, some items.
KillMail shaped_mail(uint64_t id) {
    KillMail m;
    for (uint64_t i = 0; i < id % 5; ++i) m.victim.items.push_back({id + i});
    for (uint64_t i = 0; i <= id % 9; ++i) m.attackers.push_back({id + i, 587});
    return m;
}

TEST(KillmailCache, TurningOverManyTimesTakesNoMoreMemory) {
    CountingResource upstream;
    {
        constexpr std::size_t capacity = 2000;
        KillmailCache cache(capacity, &upstream);
        const std::string hash(40, 'a');
        uint64_t id = 0;
        const auto turn_over_until = [&](uint64_t end) {
            for (; id < end; ++id) {
                cache.insert(id, hash, shaped_mail(id));
                if (id % 3 == 0 && id >= capacity) {
                    ASSERT_TRUE(cache.find(id - capacity / 2, hash));  // hits reorder the list
                }
            }
        };
        turn_over_until(4 * capacity);
        const std::size_t settled = upstream.held;
        turn_over_until(40 * capacity);
        EXPECT_EQ(cache.size(), capacity);
        EXPECT_EQ(upstream.held, settled);
        const auto found = cache.find(id - 1, hash);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->attackers.size(), shaped_mail(id - 1).attackers.size());
        EXPECT_EQ(found->victim.items.size(), shaped_mail(id - 1).victim.items.size());
    }
    EXPECT_EQ(upstream.held, 0u);  // all handed back with the cache
}

}  // namespace
}  // namespace vigilor
