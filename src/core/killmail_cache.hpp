#pragma once
// Killmails already read during this run, so that each is asked of ESI at most once:
// a killmail never changes once it exists. Bounded; the least recently used entry goes
// first. Safe to use from every refresh at once.
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "api.hpp"
#include "locked.hpp"

namespace vigilor {

// About 5 losses and 5 kills for each of 2,000 pilots; a killmail as kept here is a few
// hundred bytes, so the whole cache stays within a few megabytes.
inline constexpr std::size_t KILLMAIL_CACHE_ENTRIES = 20'000;

class KillmailCache {
public:
    explicit KillmailCache(std::size_t capacity = KILLMAIL_CACHE_ENTRIES);
    KillmailCache(const KillmailCache&) = delete;
    KillmailCache& operator=(const KillmailCache&) = delete;

    // The killmail stored under this id and hash, which then counts as just used.
    std::optional<KillMail> find(uint64_t killmail_id, const std::string& hash);
    // Stores (or replaces) a killmail; past the capacity the least recently used one goes.
    void insert(uint64_t killmail_id, const std::string& hash, KillMail mail);

    std::size_t size() const;
    std::size_t capacity() const { return capacity_; }

private:
    struct Key {
        uint64_t id = 0;
        std::string hash;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        Key key;
        KillMail mail;
    };
    // Most recently used first; the index points into the list.
    struct State {
        std::list<Entry> order;
        std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index;
    };

    const std::size_t capacity_;
    Locked<State> state_;
};

}  // namespace vigilor
