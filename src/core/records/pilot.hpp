#pragma once
// The pilot record: everything known about one game character.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/records/locked.hpp"
#include "core/records/standings.hpp"
#include "core/records/timestamp.hpp"

namespace vigilor {

struct Ship {
    uint64_t eve_id = 0;
    std::string name;
    bool operator==(const Ship&) const = default;
};

// zKillboard's labels, computed by zKillboard once a day over the last year.
struct CynoLabel {  // losses with a cynosural field module fitted
    uint64_t count = 0;
    uint64_t standard = 0;
    uint64_t covert = 0;
    uint64_t industrial = 0;
    bool operator==(const CynoLabel&) const = default;
};

struct LevelLabel {  // fc (level, score) and bait (level, count)
    std::string level;  // "low", "medium" or "high"
    uint64_t number = 0;
    bool operator==(const LevelLabel&) const = default;
};

// One ship type of the last 90 days on zKillboard, with how often the pilot appeared in it.
struct RecentShip {
    uint64_t eve_id = 0;
    std::string name;  // the decimal type id when the name was not known
    uint64_t appearances = 0;
    bool operator==(const RecentShip&) const = default;
};

struct Pilot {
    std::string name;
    uint64_t eve_id = 0;
    uint64_t corp_id = 0;
    std::optional<std::string> corp_ticker;
    std::optional<std::string> corp_name;
    std::optional<std::string> alliance_name;
    std::optional<std::string> alliance_ticker;
    uint64_t alliance_id = 0;
    bool syncd = false;
    Timestamp last_sync;
    bool is_cyno = false;
    std::optional<uint64_t> kills;
    std::optional<uint64_t> losses;
    std::optional<uint8_t> danger_ratio;
    Timestamp last_seen;
    std::optional<Timestamp> last_seen_old;
    std::optional<std::vector<StandingEntry>> standing;
    uint64_t gang_size = 0;
    uint8_t gang_ratio = 0;
    std::vector<Ship> recent_ships;
    // Written with the statistics; absent means not known (or not given by zKillboard).
    std::optional<CynoLabel> cyno;
    std::optional<LevelLabel> fc;
    std::optional<LevelLabel> bait;
    std::optional<uint64_t> ganker_count;
    std::optional<uint64_t> awox_count;
    std::optional<std::vector<RecentShip>> ships_90_days;
    std::optional<double> sec_status;
    // The faction whose militia the pilot fights for, from ESI's affiliation or the statistics;
    // 0: none; absent: not known yet.
    std::optional<uint64_t> faction_id;

    bool operator==(const Pilot&) const = default;
};

// A pilot shared by the store, the board and running refreshes, behind its reader-writer lock.
using PilotHandle = Shared<Pilot>;

// A new, unresolved pilot; last_sync and last_seen are the current time, read in that order.
Pilot new_pilot(std::string name);
PilotHandle make_handle(Pilot pilot);

// last_seen_old takes last_seen (unless it is zero: a pilot never seen, met only in intel),
// then last_seen takes `now`. Needs the write lock.
void mark_seen(Pilot& pilot, Timestamp now);

// Average gang size cut toward zero: negative or NaN gives 0, too large gives the largest value.
uint64_t gang_size_from_average(double average);

// Ordered maps from pilot name to handle, in ascending byte order of the names.
using PilotMap = std::map<std::string, PilotHandle>;

}  // namespace vigilor
