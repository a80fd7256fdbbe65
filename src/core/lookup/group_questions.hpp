#pragma once
// One question per corporation or alliance at a time, whoever wants its names; a caller waits
// for another's question a bounded time only, then asks itself.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "core/records/caches.hpp"

namespace vigilor {

// How long a lookup waits for another lookup's question about the same group before it asks
// ESI itself (an answer that never comes must not hold a pilot's names back for good).
inline constexpr std::chrono::milliseconds GROUP_NAMES_WAIT = std::chrono::seconds(20);

class GroupQuestions {
public:
    // True when the caller is to ask (and then calls finish): nobody else was asking, or the
    // other asker had not finished within `bound`. False when another asker finished while
    // this one waited (the cache then holds the answer if there is one).
    bool begin(Group group, uint64_t id, std::chrono::milliseconds bound = GROUP_NAMES_WAIT);
    void finish(Group group, uint64_t id);
    // How many callers are waiting in begin now.
    std::size_t waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable asked_;
    std::map<std::pair<Group, uint64_t>, int> asking_;  // askers per group (more than one after a bound passed)
    std::size_t waiting_ = 0;
};

}  // namespace vigilor
