/*
 * Splits pilots by whether they have an id, and later writes the ids found, without blocking on a
 * pilot in use elsewhere. Both functions work in passes: a handle whose lock is taken goes into
 * busy and is tried again after a yield, until none is left. Pilots that were busy therefore come
 * later in the results than their input order.
 */
#include "core/lookup/pilot_ids.hpp"

#include <thread>
#include <utility>

namespace vigilor {

Classified classify_pilots(std::vector<PilotHandle> pending) {
    Classified out;
    while (!pending.empty()) {
        std::vector<PilotHandle> busy;
        for (auto& handle : pending) {
            auto pilot = handle->try_read();
            if (!pilot) {
                busy.push_back(std::move(handle));
                continue;
            }
            if ((*pilot)->eve_id != 0) {
                pilot.reset();
                out.ready.push_back(std::move(handle));
            } else {
                // names and unresolved grow together, so names[i] belongs to unresolved[i].
                out.names.push_back((*pilot)->name);
                pilot.reset();
                out.unresolved.push_back(std::move(handle));
            }
        }
        pending = std::move(busy);
        if (!pending.empty()) std::this_thread::yield();
    }
    return out;
}

void assign_ids(std::vector<PilotHandle> pending, const std::map<std::string, uint64_t>& ids,
                std::vector<PilotHandle>& ready) {
    while (!pending.empty()) {
        std::vector<PilotHandle> busy;
        for (auto& handle : pending) {
            auto pilot = handle->try_write();
            if (!pilot) {
                busy.push_back(std::move(handle));
                continue;
            }
            auto found = ids.find((*pilot)->name);
            // A pilot whose name has no id is dropped here, neither changed nor added to ready.
            if (found == ids.end()) continue;
            (*pilot)->eve_id = found->second;
            pilot.reset();
            ready.push_back(std::move(handle));
        }
        pending = std::move(busy);
        if (!pending.empty()) std::this_thread::yield();
    }
}

}  // namespace vigilor
