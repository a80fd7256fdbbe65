/*
 * Counts the askers of each group under one mutex; begin waits until the group's entry is gone or
 * the bound passes.
 */
#include "core/lookup/group_questions.hpp"

namespace vigilor {

bool GroupQuestions::begin(Group group, uint64_t id, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    const std::pair key{group, id};
    if (asking_.count(key) != 0) {
        ++waiting_;
        const bool settled = asked_.wait_for(lock, bound, [&] { return asking_.count(key) == 0; });
        --waiting_;
        if (settled) return false;
    }
    ++asking_[key];
    return true;
}

void GroupQuestions::finish(Group group, uint64_t id) {
    {
        std::scoped_lock lock(mutex_);
        // With two askers the first finish takes the count from 2 to 1 and the entry stays; the
        // second erases it.
        if (auto it = asking_.find({group, id}); it != asking_.end() && --it->second <= 0) asking_.erase(it);
    }
    asked_.notify_all();
}

std::size_t GroupQuestions::waiting() const {
    std::scoped_lock lock(mutex_);
    return waiting_;
}

}  // namespace vigilor
