#include "core/lookup/group_questions.hpp"

namespace vigilor {

bool GroupQuestions::begin(Group group, uint64_t id) {
    std::unique_lock lock(mutex_);
    const std::pair key{group, id};
    if (asking_.insert(key).second) return true;
    asked_.wait(lock, [&] { return asking_.count(key) == 0; });
    return false;
}

void GroupQuestions::finish(Group group, uint64_t id) {
    {
        std::scoped_lock lock(mutex_);
        asking_.erase({group, id});
    }
    asked_.notify_all();
}

}  // namespace vigilor
