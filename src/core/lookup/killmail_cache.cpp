#include "core/lookup/killmail_cache.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace vigilor {

namespace {

// Blocks up to this size come from the pool; a killmail with hundreds of attackers is
// rare enough to go to the upstream resource directly.
constexpr std::size_t LARGEST_POOLED_BLOCK = 4096;

}  // namespace

KillmailCache::State::State(std::size_t capacity, std::pmr::memory_resource* upstream)
    : pool(std::pmr::pool_options{0, LARGEST_POOLED_BLOCK}, upstream), order(&pool), index(&pool) {
    index.reserve(capacity + 1);  // one bucket array for the whole run
}

KillmailCache::KillmailCache(std::size_t capacity, std::pmr::memory_resource* upstream)
    : capacity_(std::max<std::size_t>(1, capacity)), state_(std::in_place, capacity_, upstream) {}

std::optional<KillMail> KillmailCache::find(uint64_t killmail_id, const std::string& hash) {
    auto state = state_.write();  // a hit reorders the list
    const auto it = state->index.find(killmail_id);
    if (it == state->index.end() || std::string_view(it->second->hash) != hash) return std::nullopt;
    state->order.splice(state->order.begin(), state->order, it->second);
    const Entry& entry = *it->second;
    KillMail mail;
    mail.victim.items.assign(entry.items.begin(), entry.items.end());
    mail.attackers.assign(entry.attackers.begin(), entry.attackers.end());
    return mail;
}

void KillmailCache::insert(uint64_t killmail_id, const std::string& hash, const KillMail& mail) {
    auto state = state_.write();
    auto it = state->index.find(killmail_id);
    if (it == state->index.end()) {
        state->order.emplace_front();
        it = state->index.emplace(killmail_id, state->order.begin()).first;
    } else {
        state->order.splice(state->order.begin(), state->order, it->second);
    }
    // The list's allocator hands the pool to the entry's strings and vectors.
    Entry& entry = *it->second;
    entry.id = killmail_id;
    entry.hash.assign(hash);
    entry.items.assign(mail.victim.items.begin(), mail.victim.items.end());
    entry.attackers.assign(mail.attackers.begin(), mail.attackers.end());
    if (state->order.size() > capacity_) {
        state->index.erase(state->order.back().id);
        state->order.pop_back();
    }
}

std::size_t KillmailCache::size() const { return state_.read()->order.size(); }

}  // namespace vigilor
