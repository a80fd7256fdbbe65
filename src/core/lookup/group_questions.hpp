#pragma once
// One question per corporation or alliance at a time, whoever wants its names.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

#include "core/records/caches.hpp"

namespace vigilor {

class GroupQuestions {
public:
    // True when the caller is to ask (and then calls finish), false when another asker has
    // already finished or is asking and has finished by the time this returns (the cache
    // then holds the answer if there is one).
    bool begin(Group group, uint64_t id);
    void finish(Group group, uint64_t id);

private:
    std::mutex mutex_;
    std::condition_variable asked_;
    std::set<std::pair<Group, uint64_t>> asking_;
};

}  // namespace vigilor
