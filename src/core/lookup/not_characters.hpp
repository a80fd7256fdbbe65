#pragma once
// Ids ESI set apart as not characters when it refused an affiliation request for them: not
// asked again in this run.
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace vigilor {

class NotCharacters {
public:
    bool contains(uint64_t id) const {
        std::scoped_lock lock(mutex_);
        return ids_.count(id) != 0;
    }
    void mark(uint64_t id) {
        std::scoped_lock lock(mutex_);
        ids_.insert(id);
    }
    // `ids` without those set apart, in their order.
    std::vector<uint64_t> without_known(const std::vector<uint64_t>& ids) const {
        std::vector<uint64_t> kept;
        kept.reserve(ids.size());
        std::scoped_lock lock(mutex_);
        for (const uint64_t id : ids)
            if (ids_.count(id) == 0) kept.push_back(id);
        return kept;
    }

private:
    mutable std::mutex mutex_;
    std::set<uint64_t> ids_;
};

}  // namespace vigilor
