#pragma once
// The affiliations the lookups learned in this run, with the time each was learned.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace vigilor {

// A character's corporation, alliance and militia's faction (0: none), as ESI's affiliation
// answer gives them.
struct Affiliation {
    uint64_t corporation_id = 0;
    uint64_t alliance_id = 0;
    uint64_t faction_id = 0;
    bool operator==(const Affiliation&) const = default;
};

// ESI caches affiliations for an hour; one learned more recently is not asked again.
inline constexpr std::chrono::seconds AFFILIATION_KEPT{3600};

class AffiliationMemory {
public:
    using Clock = std::chrono::steady_clock;

    void remember(uint64_t character_id, Affiliation affiliation, Clock::time_point when = Clock::now());
    std::optional<Affiliation> get(uint64_t character_id) const;
    // Whether one was learned within AFFILIATION_KEPT.
    bool fresh(uint64_t character_id, Clock::time_point now = Clock::now()) const;

private:
    struct Learned {
        Affiliation affiliation;
        Clock::time_point when;
    };
    mutable std::mutex mutex_;
    std::map<uint64_t, Learned> learned_;
};

}  // namespace vigilor
