/*
 * A least-recently-used cache: a list holds the entries in order of use and a hash index points at
 * their nodes. Both sit in one locked state, so they change together.
 */
#include "killmail_cache.hpp"

#include <algorithm>
#include <functional>
#include <utility>

namespace vigilor {

std::size_t KillmailCache::KeyHash::operator()(const Key& key) const {
    const std::size_t h = std::hash<std::string>{}(key.hash);
    return h ^ (std::hash<uint64_t>{}(key.id) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// At least 1, so that insert never evicts the entry it has just added.
KillmailCache::KillmailCache(std::size_t capacity) : capacity_(std::max<std::size_t>(1, capacity)) {}

std::optional<KillMail> KillmailCache::find(uint64_t killmail_id, const std::string& hash) {
    auto state = state_.write();  // a hit reorders the list
    const auto it = state->index.find(Key{killmail_id, hash});
    if (it == state->index.end()) return std::nullopt;
    // splice relinks the node without copying it, so the iterators in the index stay valid.
    state->order.splice(state->order.begin(), state->order, it->second);
    return it->second->mail;
}

void KillmailCache::insert(uint64_t killmail_id, const std::string& hash, KillMail mail) {
    Key key{killmail_id, hash};
    auto state = state_.write();
    if (const auto it = state->index.find(key); it != state->index.end()) {
        it->second->mail = std::move(mail);
        state->order.splice(state->order.begin(), state->order, it->second);
        return;
    }
    state->order.push_front(Entry{key, std::move(mail)});
    state->index.emplace(std::move(key), state->order.begin());
    if (state->order.size() > capacity_) {
        // The index goes first, because the key is read from the node that pop_back destroys.
        state->index.erase(state->order.back().key);
        state->order.pop_back();
    }
}

std::size_t KillmailCache::size() const { return state_.read()->order.size(); }

}  // namespace vigilor
