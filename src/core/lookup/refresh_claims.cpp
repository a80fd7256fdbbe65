/*
 * Keeps a mutex-guarded set of the pilots claimed for a refresh, keyed by the address behind the
 * handle, and counts those of a list that are claimed and whose statistics are still due.
 */
#include "core/lookup/refresh_claims.hpp"

#include "core/lookup/refresh.hpp"

namespace vigilor {

bool RefreshClaims::claim(const PilotHandle& pilot) {
    std::scoped_lock lock(mutex_);
    return claimed_.insert(pilot.get()).second;
}

void RefreshClaims::release(const PilotHandle& pilot) {
    std::scoped_lock lock(mutex_);
    claimed_.erase(pilot.get());
}

bool RefreshClaims::claimed(const PilotHandle& pilot) const {
    std::scoped_lock lock(mutex_);
    return claimed_.count(pilot.get()) != 0;
}

std::size_t waiting_for_statistics(const std::vector<PilotHandle>& pilots, const RefreshClaims& claims, Timestamp now) {
    std::size_t waiting = 0;
    for (const PilotHandle& handle : pilots) {
        // The claims' lock is already released when the pilot is read below, so the two are never
        // held together.
        if (!claims.claimed(handle)) continue;
        auto p = handle->read();
        if (refresh_due(p->syncd, p->last_sync, now)) ++waiting;
    }
    return waiting;
}

}  // namespace vigilor
