#pragma once
// Killmails already read during this run, so that each is asked of ESI at most once:
// a killmail never changes once it exists. Bounded; the least recently used entry goes
// first. Safe to use from every refresh at once.
//
// The entries live in the cache's own pooled memory. A long session turns the whole cache
// over many times; kept among the short-lived answers and parse trees of the refreshes
// that insert them, the entries would pin ever more of the process's pages. In their own
// pool a new entry takes the place an evicted one left.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory_resource>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/lookup/api.hpp"
#include "core/records/locked.hpp"

namespace vigilor {

// About 5 losses and 5 kills for each of 2,000 pilots; a killmail as kept here is a few
// hundred bytes, so the whole cache stays within a few megabytes.
inline constexpr std::size_t KILLMAIL_CACHE_ENTRIES = 20'000;

class KillmailCache {
public:
    // `upstream` gives the pool its chunks (and the rare block too large for the pool).
    explicit KillmailCache(std::size_t capacity = KILLMAIL_CACHE_ENTRIES,
                           std::pmr::memory_resource* upstream = std::pmr::new_delete_resource());
    KillmailCache(const KillmailCache&) = delete;
    KillmailCache& operator=(const KillmailCache&) = delete;

    // The killmail stored under this id and hash, which then counts as just used.
    std::optional<KillMail> find(uint64_t killmail_id, const std::string& hash);
    // Stores (or replaces) the killmail of this id; past the capacity the least recently
    // used one goes.
    void insert(uint64_t killmail_id, const std::string& hash, const KillMail& mail);

    std::size_t size() const;
    std::size_t capacity() const { return capacity_; }

private:
    struct Entry {
        // Built by the list's allocator, which passes the pool on to the members.
        using allocator_type = std::pmr::polymorphic_allocator<>;
        explicit Entry(const allocator_type& alloc) : hash(alloc), items(alloc), attackers(alloc) {}
        uint64_t id = 0;
        std::pmr::string hash;
        std::pmr::vector<KillMailItem> items;  // the victim's
        std::pmr::vector<KillMailAttacker> attackers;
    };
    static_assert(std::uses_allocator_v<Entry, std::pmr::polymorphic_allocator<>>);
    // Most recently used first; the index, by killmail id, points into the list.
    struct State {
        State(std::size_t capacity, std::pmr::memory_resource* upstream);
        std::pmr::unsynchronized_pool_resource pool;  // used under the write lock only
        std::pmr::list<Entry> order;
        std::pmr::unordered_map<uint64_t, std::pmr::list<Entry>::iterator> index;
    };

    const std::size_t capacity_;
    Locked<State> state_;
};

}  // namespace vigilor
