#pragma once
// What the lookups learn and keep for the rest of the run (never saved): affiliations
// with the time they were learned, the statistics route, ship types ESI could not name,
// corporation and alliance names being asked for, and which pilots have a refresh under way.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "pilot.hpp"
#include "refresh_line.hpp"

namespace vigilor {

enum class Group { Corporation, Alliance };

// A character's corporation and alliance (0: none), as ESI's affiliation answer gives them.
struct Affiliation {
    uint64_t corporation_id = 0;
    uint64_t alliance_id = 0;
    bool operator==(const Affiliation&) const = default;
};

// ESI caches affiliations for an hour; one learned more recently is not asked again.
inline constexpr std::chrono::seconds AFFILIATION_KEPT{3600};
// How long statistics requests wait for the first one to tell which route answers.
inline constexpr std::chrono::seconds PROBE_WAIT{3};

class LookupMemory {
public:
    using Clock = std::chrono::steady_clock;

    // Affiliations learned in this run, and whether one was learned within AFFILIATION_KEPT.
    void remember_affiliation(uint64_t character_id, Affiliation affiliation, Clock::time_point when = Clock::now());
    std::optional<Affiliation> affiliation(uint64_t character_id) const;
    bool affiliation_fresh(uint64_t character_id, Clock::time_point now = Clock::now()) const;

    // How zKillboard's statistics are asked: Direct once the route has been seen to redirect
    // to its ".../kills/" form, Route otherwise. Until the first answer tells, one caller
    // asks (Probe) while the others wait for it, so that a large paste does not send its
    // first few hundred requests twice.
    enum class StatisticsRoute { Unknown, Probe, Route, Direct };
    StatisticsRoute begin_statistics();  // Probe, Route or Direct; waits while another probes
    void settle_statistics(StatisticsRoute route);  // Route or Direct, from an answer
    StatisticsRoute statistics_route() const;

    // Ship types ESI answered without a name: not asked again in this run.
    bool type_unnamed(uint64_t type_id) const;
    void mark_type_unnamed(uint64_t type_id);

    // Marks the pilot's refresh as queued or running; false when it already was.
    bool claim_refresh(const PilotHandle& pilot);
    void release_refresh(const PilotHandle& pilot);
    bool refresh_claimed(const PilotHandle& pilot) const;

    // Pilots waiting for their statistics, and for their recent losses and kills.
    RefreshLine statistics_line;
    RefreshLine recent_line;

    // One question per corporation or alliance at a time: true when the caller is to ask
    // (and then calls finish_group), false when another asker has already finished or is
    // asking and has finished by the time this returns (the map then holds the answer if
    // there is one).
    bool begin_group(Group group, uint64_t id);
    void finish_group(Group group, uint64_t id);

private:
    struct Learned {
        Affiliation affiliation;
        Clock::time_point when;
    };
    mutable std::mutex mutex_;
    std::map<uint64_t, Learned> affiliations_;
    std::set<uint64_t> unnamed_types_;
    std::set<const void*> refreshing_;
    std::set<std::pair<Group, uint64_t>> asking_;
    std::condition_variable asked_;
    StatisticsRoute statistics_ = StatisticsRoute::Unknown;
    std::condition_variable statistics_known_;
};

}  // namespace vigilor
