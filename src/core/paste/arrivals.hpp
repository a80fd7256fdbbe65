#pragma once
// Who arrived and who left between one accepted paste and the one before it.
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/records/pilot.hpp"

namespace vigilor {

struct PasteMemory {
    // The board of the latest accepted paste; "➖ Clear" leaves it, so the next paste is
    // still compared with it. None before the first paste of the run.
    std::optional<PilotMap> previous;
    bool compared = false;  // the latest paste had one before it to be compared with
    std::unordered_set<const Locked<Pilot>*> arrived;  // on this board, not on the one before
    std::vector<PilotHandle> departed;  // on the board before, not on this one; in name order
};

// Compares the board of a paste just accepted with the one before it (nobody is marked on
// the first paste of a run) and remembers it for the next paste.
void note_paste(PasteMemory& memory, const PilotMap& board);

// The board was emptied: its marks and counts go, the memory of the paste stays.
void forget_comparison(PasteMemory& memory);

inline bool has_arrived(const PasteMemory& memory, const PilotHandle& pilot) {
    return !memory.arrived.empty() && memory.arrived.contains(pilot.get());
}

// Moves the arrived pilots to the front, each part keeping its order.
void put_arrivals_first(std::vector<PilotHandle>& rows, const PasteMemory& memory);

}  // namespace vigilor
