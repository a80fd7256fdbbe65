// Turns pilot descriptions into the answers ESI and zKillboard would give about them.
#include <algorithm>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "dataset.hpp"

namespace vigilor::standin {
namespace {

using Json = nlohmann::ordered_json;

// The state advances with each call, so the same seed gives the same sequence. The order of calls
// is therefore part of the data: an extra draw shifts the values drawn after it from that seed.
std::uint64_t next_random(std::uint64_t& state) {  // splitmix64
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Takes one draw per call; the array length N is deduced, so a table can grow without a change
// here, though the picks then change.
template <class T, std::size_t N>
T pick(const T (&items)[N], std::uint64_t& seed) { return items[next_random(seed) % N]; }

constexpr std::uint64_t common_ships[] = {587, 585, 603, 621, 622, 626, 627, 629, 2006, 16227, 16229,
                                          24696, 24698, 24700, 24702, 11176, 22456, 12005, 17738, 29984};
constexpr std::uint64_t fitted_modules[] = {2048, 3831, 2281, 3244, 447, 2605, 11578, 5973, 438, 1999};
constexpr std::uint64_t weapons[] = {2889, 3082, 2961, 2977, 3001, 2456};
constexpr std::uint64_t systems[] = {30002187, 30000142, 30002053, 30003504, 31000005, 30004759, 30001161};
constexpr std::uint64_t npc_ship = 23320;          // a rat's hull, unknown to the type catalogue
constexpr std::uint64_t npc_corporation = 1000127;  // Guristas
constexpr std::uint64_t covert_cyno = 28646;

// Counts back from a fixed moment, not the current clock, so that runs agree. The random part
// stays under an hour: 0 hours ago gives 11:00:01 to 12:00:00, and 7 hours ago gives 04:00:01 to
// 05:00:00. Callers step by 7 or 11 hours, which keeps their lists in falling time order.
std::string killmail_time(int hours_ago, std::uint64_t& seed) {
    std::time_t t = 1748779200 - static_cast<std::time_t>(hours_ago) * 3600 -
                    static_cast<std::time_t>(next_random(seed) % 3600);  // 2025-06-01 12:00 UTC
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Depends on the id alone, so the stored killmail and its zkb block get the same hash without
// passing it around. Each draw yields 16 digits, lowest four bits first; the third draw supplies
// only the last 8 of the 40.
std::string hash_of(std::uint64_t killmail_id) {
    std::uint64_t state = killmail_id * 2654435761ULL;
    std::string out;
    static const char hex[] = "0123456789abcdef";
    while (out.size() < 40) {
        std::uint64_t r = next_random(state);
        for (int i = 0; i < 16 && out.size() < 40; ++i, r >>= 4) out += hex[r & 15];
    }
    return out;
}

Json position(std::uint64_t& seed) {
    // Gives multiples of 1000 from -1e12 up to 999999999000. The braces below evaluate left to
    // right, so x, y and z take their draws in that order.
    auto coord = [&] { return static_cast<double>(next_random(seed) % 2000000000) * 1000.0 - 1e12; };
    return Json{{"x", coord()}, {"y", coord()}, {"z", coord()}};
}

Json items_for(std::uint64_t& seed, bool with_cyno) {
    Json items = Json::array();
    if (with_cyno)
        items.push_back({{"flag", 27}, {"item_type_id", covert_cyno}, {"quantity_destroyed", 1}, {"singleton", 0}});
    // Two to six modules, with flags counting up from 11. Each carries either a destroyed or a
    // dropped quantity, never both.
    int n = 2 + static_cast<int>(next_random(seed) % 5);
    for (int i = 0; i < n; ++i) {
        const char* fate = next_random(seed) % 2 ? "quantity_destroyed" : "quantity_dropped";
        items.push_back({{"flag", 11 + i}, {"item_type_id", pick(fitted_modules, seed)}, {fate, 1}, {"singleton", 0}});
    }
    return items;
}

// The caller chooses who has the final blow, so that a killmail names just one. The remainder is
// cast to int before 50 is subtracted, since an unsigned value would wrap below zero; the status
// runs from -5.0 to 4.9.
Json other_attacker(std::uint64_t& seed, bool final_blow) {
    return Json{{"character_id", 2119000000 + next_random(seed) % 100000},
                {"corporation_id", 98100000 + next_random(seed) % 500},
                {"damage_done", 200 + next_random(seed) % 4000},
                {"final_blow", final_blow},
                {"security_status", static_cast<double>(static_cast<int>(next_random(seed) % 100) - 50) / 10.0},
                {"ship_type_id", pick(common_ships, seed)},
                {"weapon_type_id", pick(weapons, seed)}};
}

// Has no character_id and no weapon_type_id, so a reader of the attackers has to cope with both
// keys being absent.
Json npc_attacker(std::uint64_t& seed) {
    return Json{{"corporation_id", npc_corporation}, {"damage_done", 50 + next_random(seed) % 600},
                {"final_blow", false}, {"security_status", 0}, {"ship_type_id", npc_ship}};
}

Json zkb_block(std::uint64_t killmail_id, std::uint64_t& seed, bool solo, bool npc) {
    double fitted = static_cast<double>(1000000 + next_random(seed) % 900000000) + 0.37;
    // About 30 percent of the fitted value drops, and the rest plus a fixed 350000 is destroyed. A
    // fitted value of 1000000.37 gives 300000 dropped, 1050000.37 destroyed and 1350000.37 in
    // total.
    double dropped = std::floor(fitted * 0.3);
    double destroyed = fitted - dropped + 350000.0;
    return Json{{"locationID", 50000000 + next_random(seed) % 900000},
                {"hash", hash_of(killmail_id)},
                {"fittedValue", fitted},
                {"droppedValue", dropped},
                {"destroyedValue", destroyed},
                {"totalValue", dropped + destroyed},
                {"points", 1 + next_random(seed) % 60},
                {"npc", npc},
                {"solo", solo},
                {"awox", false},
                {"labels", solo ? Json{"solo", "pvp", "loc:lowsec"} : Json{"pvp", "loc:nullsec"}}};
}

// The labels zKillboard computes once a day over the last year, each with its housekeeping
// keys, and the ships of the last 90 days; left out when the pilot does not qualify.
void add_labels(const PilotPlan& p, Json& s) {
    // Writes three keys per label: "cyno" also produces "cynoUpdated" and "cynoRunID".
    auto label = [&s](const char* key, Json value) {
        s[key] = std::move(value);
        s[std::string(key) + "Updated"] = 1748700000;
        s[std::string(key) + "RunID"] = "standin";
    };
    // Both thresholds are inclusive: with 50 and 70, a score of 50 is medium and 70 is high. A low
    // fc label covers 35 to 49, because smaller scores get no label.
    auto level = [](std::uint64_t n, std::uint64_t medium, std::uint64_t high) {
        return n >= high ? "high" : n >= medium ? "medium" : "low";
    };
    // Gives labels of the wrong shape: an array for an object, an unknown level, text for a
    // number, a negative count and text for a list. The early return keeps well-formed labels from
    // overwriting them.
    if (p.malformed_labels) {
        s["cyno"] = Json::array({1, 2});
        s["fc"] = {{"level", "legendary"}, {"score", "lots"}};
        s["gankerCount"] = -3;
        s["recentShips"] = "none";
        return;
    }
    if (p.cyno_losses) {
        // The covert share is rounded down and the remainder is standard, so the parts add up to
        // the count: 7 losses become 2 covert and 5 standard.
        const std::uint64_t covert = p.cyno_losses / 3;
        label("cyno", {{"count", p.cyno_losses}, {"standard", p.cyno_losses - covert}, {"covert", covert}, {"industrial", 0}});
    }
    if (p.fc_score >= 35)
        label("fc", {{"level", level(p.fc_score, 50, 70)}, {"score", p.fc_score}, {"monitorAppearances", p.fc_score / 10},
                     {"commandShipAppearances", p.fc_score / 5}, {"largeFleetAppearances", p.fc_score / 2}});
    if (p.bait_count >= 4) label("bait", {{"level", level(p.bait_count, 7, 12)}, {"count", p.bait_count}});
    if (p.ganker_count >= 10) label("gankerCount", p.ganker_count);
    if (p.awox_count > 0) label("awoxCount", p.awox_count);
    if (!p.flown.empty() && p.kills > 0) {
        Json ships = Json::array();
        for (std::size_t i = 0; i < p.flown.size() && i < 5; ++i) {
            // Later ships appear less often, but at least once: 100 kills give 10, 5, 3, 2 and 2
            // appearances for five ships. Without the minimum, a pilot with few kills would list
            // ships with zero appearances.
            const std::uint64_t appearances = std::max<std::uint64_t>(1, p.kills / (10 * (i + 1)));
            ships.push_back({{"shipTypeID", p.flown[i]}, {"groupID", 25}, {"appearances", appearances},
                             {"kills", appearances}, {"losses", 0}, {"isk", appearances * 48000000ULL}});
        }
        s["recentShips"] = ships;
    }
}

Json stats_for(const PilotPlan& p) {
    // A negative stats_faction means the pilot's own faction. Zero or more overrides it, which
    // lets the statistics disagree with the affiliation that add_pilot() stores.
    const std::uint64_t faction = p.stats_faction >= 0 ? static_cast<std::uint64_t>(p.stats_faction) : p.faction;
    Json info{{"allianceID", p.alliance}, {"corporationID", p.corporation}, {"factionID", faction},
              {"id", p.id}, {"lastApiUpdate", {{"sec", 1748700000}, {"usec", 0}}},
              {"name", p.name}, {"secStatus", p.sec_status}, {"type", "characterID"}};
    // A pilot without an alliance normally has no allianceID key; alliance_zero keeps the key with
    // the value 0, so both forms can be produced.
    if (p.alliance == 0 && !p.alliance_zero) info.erase("allianceID");
    Json s = Json::object();
    s["attackers"] = Json::array();
    // Without counters the answer keeps only the empty attackers and activepvp, the id, info and
    // type. The labels are left out too, since add_labels() is called inside this block.
    if (p.counters) {
        std::uint64_t solo = p.kills / 7;
        s["iskDestroyed"] = p.kills * 48000000ULL;
        s["iskLost"] = p.losses * 61000000ULL;
        s["pointsDestroyed"] = p.kills * 9;
        s["pointsLost"] = p.losses * 7;
        s["shipsDestroyed"] = p.kills;
        s["shipsLost"] = p.losses;
        s["soloKills"] = solo;
        s["soloLosses"] = p.losses / 3;
        // The two ratios appear only for a pilot with both kills and losses. A negative danger is
        // derived by integer division, so 30 kills and 10 losses give 75; a negative gang becomes
        // 50.
        if (p.kills > 0 && p.losses > 0) {
            int danger = p.danger >= 0 ? p.danger : static_cast<int>(100 * p.kills / (p.kills + p.losses));
            s["dangerRatio"] = danger;
            s["gangRatio"] = p.gang >= 0 ? p.gang : 50;
        }
        // Rounded to one decimal, then written as an integer when whole: 3.04 appears as 3, not
        // 3.0, while 3.26 appears as 3.3.
        double avg = std::round(p.avg_gang * 10.0) / 10.0;
        if (avg == std::floor(avg)) s["avgGangSize"] = static_cast<std::uint64_t>(avg);
        else s["avgGangSize"] = avg;
        // A percentage with one decimal: 50 kills include 7 solo ones, which gives 14.0. Zero
        // kills give 0.0 instead of a division by zero.
        double solo_ratio = p.kills ? std::round(1000.0 * static_cast<double>(solo) / static_cast<double>(p.kills)) / 10.0 : 0.0;
        s["soloRatio"] = solo_ratio;
        s["groups"] = {{"25", {{"groupID", 25}, {"shipsDestroyed", p.kills / 2}, {"shipsLost", p.losses / 2}}}};
        s["months"] = {{"202505", {{"year", 2025}, {"month", 5}, {"shipsDestroyed", p.kills / 10}, {"shipsLost", p.losses / 10}}}};
        s["topLists"] = Json::array();
        add_labels(p, s);
    }
    s["activepvp"] = Json::object();
    s["id"] = p.id;
    s["info"] = info;
    s["type"] = "characterID";
    return s;
}

}  // namespace

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF. The builder's name maps use the result as key, while the value beside it keeps the original
// spelling.
std::string lower_ascii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void DatasetBuilder::add_type(std::uint64_t id, const std::string& name, std::uint64_t group_id) {
    Json t{{"capacity", 0}, {"description", name + " as the market knows it."}, {"group_id", group_id},
           {"mass", 1000000}, {"name", name}, {"packaged_volume", 2500}, {"portion_size", 1},
           {"published", true}, {"radius", 40}, {"type_id", id}, {"volume", 27289}};
    // The answer is stored as finished JSON text, and adding the same id again replaces it. dump()
    // throws when a name is not valid UTF-8.
    data_.types[id] = t.dump();
}

void DatasetBuilder::add_factions() {
    // Each with the keys ESI gives; the militia corporation only where there is one.
    struct Faction {
        std::uint64_t id;
        const char* name;
        std::uint64_t corporation;
        std::uint64_t militia;  // 0: none
        std::uint64_t system;
        double size;
        int stations;
        int station_systems;
    };
    static const Faction factions[] = {
        {500001, "Caldari State", 1000035, 1000180, 30000145, 5.0, 1503, 503},
        {500002, "Minmatar Republic", 1000051, 1000182, 30002544, 5.0, 570, 242},
        {500003, "Amarr Empire", 1000084, 1000179, 30002187, 5.0, 1031, 513},
        {500004, "Gallente Federation", 1000120, 1000181, 30004993, 5.0, 1242, 461},
        {500005, "Jove Empire", 1000127, 0, 30001642, 5.0, 0, 0},
        {500006, "CONCORD Assembly", 1000125, 0, 30000017, 5.0, 0, 0},
        {500010, "Angel Cartel", 1000124, 1000436, 30001290, 2.0, 54, 34},
        {500011, "Guristas Pirates", 1000127, 1000437, 30001312, 2.0, 38, 22},
        {500012, "Blood Raider Covenant", 1000134, 0, 30003491, 2.0, 30, 17},
        {500019, "Sansha's Nation", 1000161, 0, 30000208, 2.0, 19, 10},
        {500020, "Serpentis", 1000135, 0, 30004608, 2.0, 27, 16},
    };
    Json list = Json::array();
    for (const Faction& f : factions) {
        Json entry{{"corporation_id", f.corporation}, {"description", std::string(f.name) + " as the history books tell it."},
                   {"faction_id", f.id}, {"is_unique", true}};
        // The JSON type keeps insertion order, so the entry is built in steps to place this
        // optional key between is_unique and name.
        if (f.militia != 0) entry["militia_corporation_id"] = f.militia;
        entry["name"] = f.name;
        entry["size_factor"] = f.size;
        entry["solar_system_id"] = f.system;
        entry["station_count"] = f.stations;
        entry["station_system_count"] = f.station_systems;
        list.push_back(entry);
    }
    data_.factions = list.dump();
}

void DatasetBuilder::add_alliance(std::uint64_t id, const std::string& name, const std::string& ticker) {
    Json a{{"creator_corporation_id", 98000001}, {"creator_id", 2112000001}, {"date_founded", "2015-03-11T18:22:00Z"},
           {"executor_corporation_id", 98000001}, {"name", name}, {"ticker", ticker}};
    data_.alliances[id] = a.dump();
    // Names that differ only in ASCII case share one key, so the later one takes over the name
    // lookup while both ids keep their own answers.
    data_.alliance_names[lower_ascii(name)] = {id, name};
}

void DatasetBuilder::add_corporation(std::uint64_t id, const std::string& name, const std::string& ticker,
                                     std::uint64_t alliance_id, std::uint64_t members) {
    Json c{{"ceo_id", 2112000002}, {"creator_id", 2112000002}, {"date_founded", "2012-08-02T09:41:00Z"},
           {"description", ""}, {"home_station_id", 60003760}, {"member_count", members}, {"name", name},
           {"share_count", 1000}, {"tax_rate", 0.1}, {"ticker", ticker}, {"url", ""}};
    // The key is absent, not 0, for a corporation outside an alliance.
    if (alliance_id != 0) c["alliance_id"] = alliance_id;
    data_.corporations[id] = c.dump();
    data_.corporation_names[lower_ascii(name)] = {id, name};
}

std::string DatasetBuilder::make_kill(const PilotPlan& p, int index, std::uint64_t killmail_id, std::uint64_t& seed) {
    Json attackers = Json::array();
    // The index cycles through the ships: with three flown, kill 4 uses the second one. A pilot
    // with none gets 587.
    std::uint64_t ship = p.flown.empty() ? 587 : p.flown[static_cast<std::size_t>(index) % p.flown.size()];
    attackers.push_back({{"character_id", p.id}, {"corporation_id", p.corporation}, {"damage_done", 900 + next_random(seed) % 5000},
                         {"final_blow", true}, {"security_status", p.sec_status}, {"ship_type_id", ship},
                         {"weapon_type_id", pick(weapons, seed)}});
    if (p.alliance != 0) attackers.back()["alliance_id"] = p.alliance;
    // The pilot counts as one of the gang, so an average of 3.4 rounds to 3 and adds two others.
    // The loop stops at 30 player attackers in all, and the NPC comes on top.
    int gang = std::max(1, static_cast<int>(std::lround(p.avg_gang)));
    for (int i = 1; i < gang && i < 30; ++i) attackers.push_back(other_attacker(seed, false));
    if (p.npc_attackers) attackers.push_back(npc_attacker(seed));
    Json victim{{"character_id", 2119000000 + next_random(seed) % 100000}, {"corporation_id", 98100000 + next_random(seed) % 500},
                {"damage_taken", 1500 + next_random(seed) % 20000}, {"items", items_for(seed, false)},
                {"position", position(seed)}, {"ship_type_id", pick(common_ships, seed)}};
    Json km{{"attackers", attackers}, {"killmail_id", killmail_id}, {"killmail_time", killmail_time(index * 7, seed)},
            {"solar_system_id", pick(systems, seed)}, {"victim", victim}};
    return km.dump();
}

std::string DatasetBuilder::make_loss(const PilotPlan& p, int index, std::uint64_t killmail_id, std::uint64_t& seed) {
    Json attackers = Json::array();
    int n = 1 + static_cast<int>(next_random(seed) % 6);
    // The first attacker gets the final blow, and the count of 1 to 6 guarantees there is one.
    for (int i = 0; i < n; ++i) attackers.push_back(other_attacker(seed, i == 0));
    if (p.npc_attackers) attackers.push_back(npc_attacker(seed));
    std::uint64_t ship = p.lost.empty() ? 670 : p.lost[static_cast<std::size_t>(index) % p.lost.size()];
    Json victim{{"character_id", p.id}, {"corporation_id", p.corporation}, {"damage_taken", 1500 + next_random(seed) % 20000}};
    if (p.alliance != 0) victim["alliance_id"] = p.alliance;
    // Only the newest loss, index 0, carries the cyno. With bare_losses the items key is missing
    // altogether, and the draws for it are skipped, so the values after it differ as well.
    if (!p.bare_losses) victim["items"] = items_for(seed, p.cyno && index == 0);
    victim["position"] = position(seed);
    victim["ship_type_id"] = ship;
    Json km{{"attackers", attackers}, {"killmail_id", killmail_id}, {"killmail_time", killmail_time(index * 11 + 3, seed)},
            {"solar_system_id", pick(systems, seed)}, {"victim", victim}};
    return km.dump();
}

// The two knows flags work separately. Without esi_knows the name cannot be looked up but the
// affiliation by id remains; without zkill_knows there are no stats, kills, losses or killmails.
void DatasetBuilder::add_pilot(const PilotPlan& p) {
    ++data_.pilot_count;
    if (p.esi_knows) data_.characters[lower_ascii(p.name)] = {p.id, p.name};
    Json affiliation{{"character_id", p.id}, {"corporation_id", p.corporation}};
    if (p.alliance != 0) affiliation["alliance_id"] = p.alliance;
    if (p.faction != 0) affiliation["faction_id"] = p.faction;
    data_.affiliations[p.id] = affiliation.dump();
    if (!p.zkill_knows) return;
    data_.stats[p.id] = stats_for(p).dump();
    // Seeding with the pilot's id keeps the draws independent of the other pilots. Killmail ids
    // still depend on the order in which pilots are added, because next_killmail_ is shared.
    std::uint64_t seed = p.id;
    auto list = [&](int count, bool kills) {
        Json refs = Json::array();
        std::uint64_t base = next_killmail_;
        // Reserves three ids per entry, so lists cannot overlap. From 1000, three kills get 1006,
        // 1003 and 1000; two losses then start at 1009 and get 1013 and 1010.
        next_killmail_ += static_cast<std::uint64_t>(count) * 3;
        for (int i = 0; i < count; ++i) {  // newest first: the highest id leads
            std::uint64_t id = base + static_cast<std::uint64_t>(count - 1 - i) * 3 + (kills ? 0 : 1);
            std::string body = kills ? make_kill(p, i, id, seed) : make_loss(p, i, id, seed);
            data_.killmails[id] = {hash_of(id), std::move(body)};
            // Below 1.5 the average rounds to a gang of one in make_kill(), so the solo mark
            // agrees with a killmail whose only player attacker is the pilot.
            refs.push_back({{"killmail_id", id}, {"zkb", zkb_block(id, seed, kills && p.avg_gang < 1.5, false)}});
        }
        return refs.dump();
    };
    // Kills come before losses and both draw from the same seed, so a different kill_refs also
    // changes the contents of the losses.
    data_.kills[p.id] = list(p.kill_refs, true);
    data_.losses[p.id] = list(p.loss_refs, false);
}

}  // namespace vigilor::standin
