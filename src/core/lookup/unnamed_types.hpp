#pragma once
// Ship types ESI answered without a name: not asked again in this run.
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

private:
    mutable std::mutex mutex_;
    std::set<uint64_t> types_;
};

}  // namespace vigilor
