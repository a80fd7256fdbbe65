#pragma once
// The stand-in's data: every answer it can give, kept as ready JSON text keyed the way
// the routes ask for it. Built once at start, then only read.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records/result.hpp"

namespace vigilor::standin {

struct NamedId {
    std::uint64_t id = 0;
    std::string name;  // the service's own spelling
};

struct Killmail {
    std::string hash;  // 40 hex characters
    std::string body;
};

struct Dataset {
    // ESI: names to ids, matched without regard to case (keys are lower-cased).
    std::unordered_map<std::string, NamedId> characters;
    std::unordered_map<std::string, NamedId> corporation_names;
    std::unordered_map<std::string, NamedId> alliance_names;
    std::map<std::uint64_t, Killmail> killmails;
    std::map<std::uint64_t, std::string> corporations;
    std::map<std::uint64_t, std::string> alliances;
    std::map<std::uint64_t, std::string> types;
    // ESI's list of factions, the answer of /universe/factions/.
    std::string factions = "[]";
    // ESI affiliations by character id: each an object of the affiliation answer.
    std::map<std::uint64_t, std::string> affiliations;
    // zKillboard, by character id; a character without stats is unknown to zKillboard.
    std::map<std::uint64_t, std::string> stats;
    std::map<std::uint64_t, std::string> kills;
    std::map<std::uint64_t, std::string> losses;

    std::size_t pilot_count = 0;
};

// What a pilot looks like on the kill board; the builder turns it into answers.
struct PilotPlan {
    std::string name;
    std::uint64_t id = 0;
    std::uint64_t corporation = 0;
    std::uint64_t alliance = 0;     // 0: none
    bool alliance_zero = false;     // with no alliance, send allianceID 0 rather than leaving it out
    bool esi_knows = true;          // false: left out of /universe/ids/ answers
    bool zkill_knows = true;        // false: stats answer {"error":"Invalid type or id"}
    bool counters = true;           // false: stats carry info but no counter keys
    std::uint64_t kills = 0;
    std::uint64_t losses = 0;
    int danger = -1;                // -1: computed; only sent when kills and losses are both non-zero
    int gang = -1;
    double avg_gang = 1.0;
    double sec_status = 0.0;
    std::vector<std::uint64_t> flown;  // ship types used in kills, cycled
    std::vector<std::uint64_t> lost;   // ship types lost, cycled
    int kill_refs = 5;              // entries in the kills list
    int loss_refs = 5;              // entries in the losses list
    bool cyno = false;              // newest loss carries a Covert Cynosural Field Generator
    bool npc_attackers = false;     // kills and losses include NPCs (no character_id)
    bool bare_losses = false;       // loss victims carry no items key
    // zKillboard's labels in the statistics (0: the pilot does not qualify, label left out)
    std::uint64_t cyno_losses = 0;  // cyno {count, standard, covert, industrial}
    std::uint64_t fc_score = 0;     // fc, level from the score (35 and up)
    std::uint64_t bait_count = 0;   // bait, level from the count (4 and up)
    std::uint64_t ganker_count = 0;
    std::uint64_t awox_count = 0;
    bool malformed_labels = false;  // labels of the wrong shape, which clients must skip
    std::uint64_t faction = 0;      // the militia's faction (0: none), in the affiliation and the statistics
    std::int64_t stats_faction = -1;  // the statistics' factionID when it differs (zKillboard lags behind)
};

class DatasetBuilder {
public:
    void add_type(std::uint64_t id, const std::string& name, std::uint64_t group_id);
    void add_alliance(std::uint64_t id, const std::string& name, const std::string& ticker);
    void add_corporation(std::uint64_t id, const std::string& name, const std::string& ticker,
                         std::uint64_t alliance_id, std::uint64_t members);
    void add_pilot(const PilotPlan& plan);
    // The game's factions as ESI lists them (every data set has them).
    void add_factions();
    Dataset finish() { return std::move(data_); }

private:
    std::string make_kill(const PilotPlan& p, int index, std::uint64_t killmail_id, std::uint64_t& seed);
    std::string make_loss(const PilotPlan& p, int index, std::uint64_t killmail_id, std::uint64_t& seed);

    Dataset data_;
    std::uint64_t next_killmail_ = 118000000;
};

// Ship hulls and modules known by name in every data set, and the factions.
void add_type_catalogue(DatasetBuilder& b);

// The hand-written data set in a JSON file (see data/realistic.json).
Result<Dataset, std::string> load_dataset_file(const std::string& path);
// n pilots named "Pilot 00001"... with 5 kills, 5 losses and 3 ship types each.
Dataset generate_dataset(std::size_t n);

// Puts each listed killmail, whole, into its entry of the kills and losses lists.
void embed_killmails(Dataset& data);

std::string lower_ascii(std::string s);

}  // namespace vigilor::standin
