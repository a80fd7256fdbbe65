/*
 * Works out who came and who left between two boards and keeps the marks in PasteMemory for
 * sorting rows. note_paste rebuilds the marks for each paste; put_arrivals_first only reads them.
 */
#include "core/paste/arrivals.hpp"

#include <algorithm>

namespace vigilor {

void note_paste(PasteMemory& memory, const PilotMap& board) {
    memory.arrived.clear();
    memory.departed.clear();
    memory.compared = memory.previous.has_value();
    if (memory.compared) {
        // Both maps are in name order: one walk over the two finds both differences.
        auto before = memory.previous->begin();
        auto now = board.begin();
        while (before != memory.previous->end() || now != board.end()) {
            if (now == board.end() || (before != memory.previous->end() && before->first < now->first)) {
                // With A and C before and B and C now, A departs, B arrives, and C moves both
                // iterators on.
                memory.departed.push_back(before++->second);
            } else if (before == memory.previous->end() || now->first < before->first) {
                memory.arrived.insert(now++->second.get());
            } else {
                ++before;
                ++now;
            }
        }
    }
    // This comes last because the walk still reads the old board.
    memory.previous = board;
}

void forget_comparison(PasteMemory& memory) {
    memory.compared = false;
    memory.arrived.clear();
    memory.departed.clear();
}

void put_arrivals_first(std::vector<PilotHandle>& rows, const PasteMemory& memory) {
    if (memory.arrived.empty()) return;
    std::stable_partition(rows.begin(), rows.end(), [&](const PilotHandle& p) { return has_arrived(memory, p); });
}

}  // namespace vigilor
