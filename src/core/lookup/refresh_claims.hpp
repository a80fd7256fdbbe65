#pragma once
// Which pilots have a refresh queued or running, so that no pilot is refreshed twice at once.
#include <cstddef>
#include <mutex>
#include <set>
#include <vector>

#include "core/records/pilot.hpp"
#include "core/records/timestamp.hpp"

namespace vigilor {

class RefreshClaims {
public:
    // Marks the pilot's refresh as queued or running; false when it already was.
    bool claim(const PilotHandle& pilot);
    void release(const PilotHandle& pilot);
    bool claimed(const PilotHandle& pilot) const;

private:
    mutable std::mutex mutex_;
    std::set<const void*> claimed_;
};

// Pilots of `pilots` whose refresh is queued or running and whose statistics are still due.
std::size_t waiting_for_statistics(const std::vector<PilotHandle>& pilots, const RefreshClaims& claims, Timestamp now);

}  // namespace vigilor
