/*
 * Keeps the last affiliation learned for each character with its time, under one mutex. get
 * returns it at any age; only fresh weighs the time.
 */
#include "core/lookup/affiliation_memory.hpp"

namespace vigilor {

void AffiliationMemory::remember(uint64_t character_id, Affiliation affiliation, Clock::time_point when) {
    std::scoped_lock lock(mutex_);
    learned_.insert_or_assign(character_id, Learned{affiliation, when});
}

std::optional<Affiliation> AffiliationMemory::get(uint64_t character_id) const {
    std::scoped_lock lock(mutex_);
    auto it = learned_.find(character_id);
    if (it == learned_.end()) return std::nullopt;
    return it->second.affiliation;
}

bool AffiliationMemory::fresh(uint64_t character_id, Clock::time_point now) const {
    std::scoped_lock lock(mutex_);
    auto it = learned_.find(character_id);
    // The bound is strict: an entry exactly 3600 seconds old is no longer fresh.
    return it != learned_.end() && now - it->second.when < AFFILIATION_KEPT;
}

}  // namespace vigilor
