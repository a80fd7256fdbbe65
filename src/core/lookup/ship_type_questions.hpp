#pragma once
// The run's questions to ESI about ship types' names: one asker per type at a time, and the
// types ESI refused on their own (404), which keep their number for the rest of the run. A
// question that failed otherwise (a time-out, a 5xx, a 420 or 429 given up) leaves nothing
// behind: the type is asked again by a later refresh.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace vigilor {

// How long a refresh waits for another refresh's question about the same type before it
// asks ESI itself.
inline constexpr std::chrono::milliseconds SHIP_TYPE_WAIT = std::chrono::seconds(20);

enum class ShipTypeTurn {
    Ask,      // the caller asks ESI, then calls finish
    Asking,   // another caller is asking now (try_begin only)
    Settled,  // another caller has just asked: the ship map holds the name if ESI gave one
    Unnamed,  // ESI refused this type on its own: it shows its number
};

class ShipTypeQuestions {
public:
    // Never waits: Ask, Asking or Unnamed.
    ShipTypeTurn try_begin(uint64_t type_id);
    // Waits, up to `bound`, while another caller is asking: Settled once it has finished,
    // Ask when the bound passed first. Ask or Unnamed without waiting otherwise. A caller
    // holding a turn (between Ask and finish) does not call this for another type.
    ShipTypeTurn begin(uint64_t type_id, std::chrono::milliseconds bound = SHIP_TYPE_WAIT);
    // Ends the caller's turn; `refused_alone`: ESI answered 404 to a question about this type
    // alone.
    void finish(uint64_t type_id, bool refused_alone);
    bool unnamed(uint64_t type_id) const;
    // How many callers are waiting in begin now.
    std::size_t waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::map<uint64_t, int> asking_;  // askers per type (more than one after a bound passed)
    std::set<uint64_t> unnamed_;
    std::size_t waiting_ = 0;
};

}  // namespace vigilor
