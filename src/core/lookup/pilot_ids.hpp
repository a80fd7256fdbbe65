#pragma once
// The paste's pilots sorted by whether their character id is known, and the ids ESI gives
// for the names of the others.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/records/pilot.hpp"

namespace vigilor {

struct Classified {
    std::vector<PilotHandle> ready;       // with an id
    std::vector<PilotHandle> unresolved;  // without one
    std::vector<std::string> names;       // of the unresolved pilots, in the same order
};

// Sorts the pilots into those with an id and those without, never waiting for a lock: a
// pilot being written is left for the next pass.
Classified classify_pilots(std::vector<PilotHandle> pending);

// Gives each unresolved pilot the id found under exactly its name; the resolved ones join
// `ready`. Busy pilots are retried in further passes.
void assign_ids(std::vector<PilotHandle> pending, const std::map<std::string, uint64_t>& ids,
                std::vector<PilotHandle>& ready);

}  // namespace vigilor
