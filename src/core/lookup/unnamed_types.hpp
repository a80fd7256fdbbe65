#pragma once
// Ship types already asked of ESI for a name in this run (by their type address or among the
// ids of a names request): a type whose name is not in the ship map by now went unanswered,
// and is not asked again in this run.
#include <cstdint>
#include <mutex>
#include <set>

namespace vigilor {

class UnnamedTypes {
public:
    bool contains(uint64_t type_id) const {
        std::scoped_lock lock(mutex_);
        return types_.count(type_id) != 0;
    }
    void mark(uint64_t type_id) {
        std::scoped_lock lock(mutex_);
        types_.insert(type_id);
    }
    // Marks the type; true when it was not marked before (the caller is the one to ask).
    bool claim(uint64_t type_id) {
        std::scoped_lock lock(mutex_);
        return types_.insert(type_id).second;
    }

private:
    mutable std::mutex mutex_;
    std::set<uint64_t> types_;
};

}  // namespace vigilor
