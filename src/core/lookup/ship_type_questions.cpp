/*
 * Hands out turns to ask about a ship type, with one mutex over the counts and the refused types.
 * A caller given Ask is counted in asking_ until its finish; begin sleeps on finished_ until that
 * entry is gone or the bound passes. The refused types are looked up first, so they are answered
 * without a wait.
 */
#include "core/lookup/ship_type_questions.hpp"

namespace vigilor {

ShipTypeTurn ShipTypeQuestions::try_begin(uint64_t type_id) {
    std::scoped_lock lock(mutex_);
    if (unnamed_.count(type_id) != 0) return ShipTypeTurn::Unnamed;
    if (asking_.count(type_id) != 0) return ShipTypeTurn::Asking;
    asking_[type_id] = 1;
    return ShipTypeTurn::Ask;
}

ShipTypeTurn ShipTypeQuestions::begin(uint64_t type_id, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    if (unnamed_.count(type_id) != 0) return ShipTypeTurn::Unnamed;
    if (asking_.count(type_id) != 0) {
        ++waiting_;
        const bool settled = finished_.wait_for(lock, bound, [&] { return asking_.count(type_id) == 0; });
        --waiting_;
        if (unnamed_.count(type_id) != 0) return ShipTypeTurn::Unnamed;
        if (settled) return ShipTypeTurn::Settled;
    }
    // After a wait that ran out the entry still stands, say at 1, and becomes 2 here: the type
    // stays taken until both askers have called finish.
    ++asking_[type_id];
    return ShipTypeTurn::Ask;
}

void ShipTypeQuestions::finish(uint64_t type_id, bool refused_alone) {
    {
        std::scoped_lock lock(mutex_);
        if (refused_alone) unnamed_.insert(type_id);
        if (auto it = asking_.find(type_id); it != asking_.end() && --it->second <= 0) asking_.erase(it);
    }
    finished_.notify_all();
}

bool ShipTypeQuestions::unnamed(uint64_t type_id) const {
    std::scoped_lock lock(mutex_);
    return unnamed_.count(type_id) != 0;
}

std::size_t ShipTypeQuestions::waiting() const {
    std::scoped_lock lock(mutex_);
    return waiting_;
}

}  // namespace vigilor
