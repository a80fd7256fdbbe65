/*
 * Keeps what lookups share during a run, with one mutex over all the members used here. Groups and
 * the statistics route work by turns: the first caller is told to ask, later ones sleep on a
 * condition variable, and finish_group or settle_statistics wakes them. Refresh claims never wait;
 * a second claim is just refused.
 */
#include "lookup_memory.hpp"

namespace vigilor {

void LookupMemory::remember_affiliation(uint64_t character_id, Affiliation affiliation, Clock::time_point when) {
    std::scoped_lock lock(mutex_);
    affiliations_.insert_or_assign(character_id, Learned{affiliation, when});
}

std::optional<Affiliation> LookupMemory::affiliation(uint64_t character_id) const {
    std::scoped_lock lock(mutex_);
    auto it = affiliations_.find(character_id);
    if (it == affiliations_.end()) return std::nullopt;
    return it->second.affiliation;
}

bool LookupMemory::affiliation_fresh(uint64_t character_id, Clock::time_point now) const {
    std::scoped_lock lock(mutex_);
    auto it = affiliations_.find(character_id);
    // The bound is exclusive: an affiliation learned 3,599 seconds ago is fresh, one of exactly
    // 3,600 is not.
    return it != affiliations_.end() && now - it->second.when < AFFILIATION_KEPT;
}

bool LookupMemory::type_unnamed(uint64_t type_id) const {
    std::scoped_lock lock(mutex_);
    return unnamed_types_.count(type_id) != 0;
}

void LookupMemory::mark_type_unnamed(uint64_t type_id) {
    std::scoped_lock lock(mutex_);
    unnamed_types_.insert(type_id);
}

bool LookupMemory::claim_refresh(const PilotHandle& pilot) {
    std::scoped_lock lock(mutex_);
    // The pilot's address is the key and the set does not own it, so the claim must be released
    // while the pilot still exists; a later pilot at the same address would otherwise count as
    // claimed.
    return refreshing_.insert(pilot.get()).second;
}

void LookupMemory::release_refresh(const PilotHandle& pilot) {
    std::scoped_lock lock(mutex_);
    refreshing_.erase(pilot.get());
}

bool LookupMemory::refresh_claimed(const PilotHandle& pilot) const {
    std::scoped_lock lock(mutex_);
    return refreshing_.count(pilot.get()) != 0;
}

bool LookupMemory::begin_group(Group group, uint64_t id) {
    std::unique_lock lock(mutex_);
    const std::pair key{group, id};
    if (asking_.insert(key).second) return true;
    // This wait has no time limit: a caller that got true must reach finish_group even when its
    // question failed, or the others sleep on.
    asked_.wait(lock, [&] { return asking_.count(key) == 0; });
    return false;
}

void LookupMemory::finish_group(Group group, uint64_t id) {
    {
        std::scoped_lock lock(mutex_);
        asking_.erase({group, id});
    }
    asked_.notify_all();
}

LookupMemory::StatisticsRoute LookupMemory::begin_statistics() {
    std::unique_lock lock(mutex_);
    // The probe's answer comes within its exchange's time limit as a rule; should it take
    // longer, the others go on with the route as it is rather than wait.
    const bool known = statistics_known_.wait_for(lock, PROBE_WAIT, [&] { return statistics_ != StatisticsRoute::Probe; });
    // The state stays Probe here, so later callers wait too until settle_statistics is called.
    if (!known) return StatisticsRoute::Route;
    if (statistics_ == StatisticsRoute::Unknown || statistics_ == StatisticsRoute::Probe) {
        statistics_ = StatisticsRoute::Probe;
        return StatisticsRoute::Probe;
    }
    return statistics_;
}

void LookupMemory::settle_statistics(StatisticsRoute route) {
    {
        std::scoped_lock lock(mutex_);
        statistics_ = route;
    }
    statistics_known_.notify_all();
}

LookupMemory::StatisticsRoute LookupMemory::statistics_route() const {
    std::scoped_lock lock(mutex_);
    return statistics_;
}

}  // namespace vigilor
