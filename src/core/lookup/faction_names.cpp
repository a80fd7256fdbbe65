/*
 * Learns the faction names with one question at a time: begin claims it under the lock, the
 * request runs with no lock held, and finish stores the answer and gives up the claim.
 */
#include "core/lookup/faction_names.hpp"

#include <utility>

#include "core/lookup/api.hpp"

namespace vigilor {

FactionNames FactionNameMemory::names() const {
    std::scoped_lock lock(mutex_);
    return names_;
}

bool FactionNameMemory::begin() {
    std::scoped_lock lock(mutex_);
    if (asking_ || !names_.empty()) return false;
    asking_ = true;
    return true;
}

void FactionNameMemory::finish(FactionNames answer) {
    std::scoped_lock lock(mutex_);
    asking_ = false;
    if (!answer.empty()) names_ = std::move(answer);
}

bool learn_faction_names(HttpClient& http, const Endpoints& ep, FactionNameMemory& memory) {
    if (!memory.begin()) return false;
    FactionNames names;
    if (auto answer = fetch_factions(http, ep)) {
        for (FactionEntry& faction : *answer) names.insert_or_assign(faction.faction_id, std::move(faction.name));
    }
    const bool learned = !names.empty();
    // Called after a failed request too; otherwise asking_ would stay set and begin would refuse
    // every later caller.
    memory.finish(std::move(names));
    return learned;
}

}  // namespace vigilor
