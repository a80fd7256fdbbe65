/*
 * Decides per request whether a fault is injected and which. Each service has its own generator,
 * burst state and mutex, so requests to one do not shift the other's draws. next() uses up a
 * running burst before rolling for a new fault; pick() draws from the same generator, so its calls
 * also move the fault sequence.
 */
#include "chaos.hpp"

namespace vigilor::standin {

const char* fault_name(Fault fault) {
    switch (fault) {
        case Fault::None: return "none";
        case Fault::Reset: return "reset";
        case Fault::Stall: return "stall";
        case Fault::Drip: return "drip";
        case Fault::Truncate: return "truncate";
        case Fault::Garble: return "garble";
        case Fault::ServerError: return "5xx";
        case Fault::Storm429: return "429";
        case Fault::Storm420: return "420";
        case Fault::RedirectLoop: return "redirect-loop";
        case Fault::WrongEncoding: return "wrong-encoding";
        case Fault::Count: break;
    }
    return "?";
}

Chaos::Chaos(std::uint64_t seed, int percent) : percent_(percent) {
    esi_.rng.seed(seed);
    // A different seed keeps the two lanes from drawing identical sequences.
    zkill_.rng.seed(seed ^ 0x9e3779b97f4a7c15ULL);
}

std::uint64_t Chaos::pick(bool esi, std::uint64_t n) {
    Lane& l = lane(esi);
    std::lock_guard lock(l.mutex);
    return n == 0 ? 0 : l.rng() % n;
}

Fault Chaos::next(bool esi) {
    if (!active_.load()) return Fault::None;
    Lane& l = lane(esi);
    Fault fault = Fault::None;
    {
        std::lock_guard lock(l.mutex);
        if (l.burst_left > 0) {
            --l.burst_left;
            fault = l.burst;
        } else if (static_cast<int>(l.rng() % 100) < percent_) {
            const int kinds = static_cast<int>(Fault::Count) - 1;
            // With 10 kinds the draw gives 1 to 10, never None or Count.
            fault = static_cast<Fault>(1 + l.rng() % kinds);
            // Swapped before the burst is stored, so its repeats are 429 too.
            if (fault == Fault::Storm420 && !esi) fault = Fault::Storm429;
            if (fault == Fault::ServerError || fault == Fault::Storm429 || fault == Fault::Storm420) {
                l.burst = fault;
                // A draw of 7 gives 1 + 7 % 5 = 3 more requests, four in all.
                l.burst_left = 1 + static_cast<int>(l.rng() % 5);
            }
        }
    }
    if (fault != Fault::None) ++injected[static_cast<int>(fault)];
    return fault;
}

}  // namespace vigilor::standin
