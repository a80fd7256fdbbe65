#pragma once
// The stand-in's fault injection: which fault, if any, meets the next request of a service.
// One generator per service, seeded from one printed seed, so a run's sequence of faults per
// service is the seed's (which request meets which fault still depends on arrival order).
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>

namespace vigilor::standin {

enum class Fault {
    None,
    Reset,          // the connection is reset before any answer
    Stall,          // no answer until the client's time limit has passed
    Drip,           // the head, then a body that drips and stops
    Truncate,       // a complete answer holding the first half of the body
    Garble,         // a complete answer with some bytes of the body replaced
    ServerError,    // a burst of 500, 502 and 503 answers
    Storm429,       // a burst of 429 with Retry-After
    Storm420,       // a burst of ESI's 420 (ESI only; not caused by the client)
    RedirectLoop,   // 302 to the same address
    WrongEncoding,  // a plain body announced as gzip
    Count
};
const char* fault_name(Fault fault);

class Chaos {
public:
    // `percent` of the requests start a fault; bursts then take the next few requests too.
    Chaos(std::uint64_t seed, int percent);
    Fault next(bool esi);
    // Faults stop (and start again) at once; in-flight bursts end.
    void set_active(bool active) { active_.store(active); }
    bool active() const { return active_.load(); }
    // A number in [0, n) from the service's generator.
    std::uint64_t pick(bool esi, std::uint64_t n);

    std::array<std::atomic<std::uint64_t>, static_cast<int>(Fault::Count)> injected{};

private:
    struct Lane {
        std::mutex mutex;
        std::mt19937_64 rng;
        Fault burst = Fault::None;
        int burst_left = 0;
    };
    Lane& lane(bool esi) { return esi ? esi_ : zkill_; }
    int percent_;
    std::atomic<bool> active_{true};
    Lane esi_, zkill_;
};

}  // namespace vigilor::standin
