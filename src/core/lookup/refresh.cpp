#include "core/lookup/refresh.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/lookup/affiliation.hpp"
#include "core/lookup/group_names.hpp"
#include "core/lookup/ship_names.hpp"
#include "core/lookup/api.hpp"
#include "core/records/diagnostics.hpp"

namespace vigilor {
namespace {

// One whole line in one call on the locked stream, so that lines of concurrent refreshes
// never interleave.
void print_line(std::FILE* stream, std::string line) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

// zKillboard failures: client build and request errors share their texts between the
// statistics and both lists; parse errors name the request.
void report(const ApiError& error, const char* parse_prefix) {
    const char* prefix = parse_prefix;
    if (error.kind == ApiError::Kind::ClientBuild) prefix = "client build error: ";
    if (error.kind == ApiError::Kind::Request) prefix = "response error: ";
    diagnostic(prefix + error.description);
}

// Corporation or alliance names: from the map, otherwise from ESI into the map. Sets the
// pilot's name, then its ticker, in two short steps. A failed look-up leaves both absent.
void look_up_group(HttpClient& http, const Endpoints& ep, const PilotHandle& pilot, Group group,
                   Locked<std::map<uint64_t, TickerName>>& map, uint64_t id, LookupMemory* memory) {
    if (auto names = group_names(http, ep, memory, group, map, id)) store_group_names(pilot, group, id, *names);
}

// The killmail a reference names: embedded in the list entry, kept from earlier, or
// fetched (and then kept). A failed fetch gives nothing; so does an entry whose hash is not
// a killmail hash, whatever else it carries.
std::optional<KillMail> killmail_for(HttpClient& http, const Endpoints& ep, const KillReference& ref,
                                     KillmailCache* cache) {
    if (!is_killmail_hash(ref.zkb.hash)) return std::nullopt;
    if (ref.killmail) return ref.killmail;
    if (cache) {
        if (auto kept = cache->find(ref.killmail_id, ref.zkb.hash)) return kept;
    }
    auto mail = fetch_killmail(http, ep, ref.killmail_id, ref.zkb.hash);
    if (!mail) return std::nullopt;
    if (cache) cache->insert(ref.killmail_id, ref.zkb.hash, *mail);
    return std::move(mail).value();
}

// The killmails of the first RECENT_MAILS references, in order; failed ones are skipped.
std::vector<KillMail> recent_killmails(HttpClient& http, const Endpoints& ep,
                                       const std::vector<KillReference>& refs, KillmailCache* cache) {
    std::vector<KillMail> mails;
    const std::size_t count = std::min(refs.size(), RECENT_MAILS);
    for (std::size_t i = 0; i < count; ++i) {
        if (auto mail = killmail_for(http, ep, refs[i], cache)) mails.push_back(std::move(*mail));
    }
    return mails;
}

std::vector<KillMail> fetch_recent(HttpClient& http, const Endpoints& ep, const PilotHandle& pilot,
                                   RefList list, const char* parse_prefix, KillmailCache* cache) {
    const uint64_t eve_id = pilot->read()->eve_id;
    auto refs = fetch_refs(http, ep, list, eve_id);
    if (!refs) {
        report(refs.error(), parse_prefix);
        return {};
    }
    return recent_killmails(http, ep, *refs, cache);
}

bool carries_cyno(const std::vector<KillMail>& losses) {
    for (const auto& mail : losses)
        for (const auto& item : mail.victim.items)
            if (std::find(CYNO_ITEM_TYPES.begin(), CYNO_ITEM_TYPES.end(), item.item_type_id) !=
                CYNO_ITEM_TYPES.end())
                return true;
    return false;
}

// The ships of the last 90 days are stored with the statistics under their type ids (and
// the names the pilot already had for them). Names come from the ship map, which the kills
// step below has just filled for the ships the pilot flew; the types still unnamed are asked
// of ESI in one ids-to-names request (see name_ship_types), and their names kept in the map.
// Short steps, one lock at a time: the ids, the map, the request, the map, the pilot. A type
// still without a name keeps what the pilot shows for it.
void name_ships_90_days(HttpClient& http, const Endpoints& ep, const PilotHandle& pilot, Locked<ShipMap>& ships,
                        LookupMemory* memory) {
    std::vector<uint64_t> ids;
    {
        auto p = pilot->read();
        if (!p->ships_90_days) return;
        for (const RecentShip& s : *p->ships_90_days) ids.push_back(s.eve_id);
    }
    if (ids.empty()) return;
    std::vector<std::optional<std::string>> names(ids.size());
    {
        auto map = ships.read();
        for (size_t i = 0; i < ids.size(); ++i)
            if (auto it = map->find(ids[i]); it != map->end()) names[i] = it->second;
    }
    std::vector<uint64_t> unnamed;
    for (size_t i = 0; i < ids.size(); ++i)
        if (!names[i] && std::find(unnamed.begin(), unnamed.end(), ids[i]) == unnamed.end()) unnamed.push_back(ids[i]);
    if (!unnamed.empty()) {
        const std::map<uint64_t, std::string> named = name_ship_types(http, ep, ships, unnamed, memory);
        for (size_t i = 0; i < ids.size(); ++i)
            if (auto it = named.find(ids[i]); !names[i] && it != named.end()) names[i] = it->second;
    }
    auto p = pilot->write();
    if (!p->ships_90_days) return;
    for (size_t i = 0; i < ids.size() && i < p->ships_90_days->size(); ++i) {
        RecentShip& ship = (*p->ships_90_days)[i];
        if (ship.eve_id == ids[i] && names[i]) ship.name = std::move(*names[i]);
    }
}

// A pilot's list takes the new values into the storage it already has, when that is large
// enough: a pilot lives for the whole run and is refreshed again and again, and its lists
// should stay where they are rather than move each time to memory a refresh took among its
// short-lived answers.
template <class T>
void assign_in_place(std::vector<T>& list, const std::vector<T>& values) {
    list.assign(values.begin(), values.end());
}

template <class T>
void assign_in_place(std::optional<std::vector<T>>& list, std::optional<std::vector<T>> values) {
    if (list && values) assign_in_place(*list, *values);
    else list = std::move(values);
}

// The statistics' ships of the last 90 days come without names: each takes the name the
// pilot already had for that type, else its decimal type id until it is named.
std::optional<std::vector<RecentShip>> ships_with_known_names(std::optional<std::vector<RecentShip>> ships,
                                                              const std::optional<std::vector<RecentShip>>& had) {
    if (!ships) return ships;
    for (RecentShip& s : *ships) {
        if (!s.name.empty()) continue;
        if (had) {
            const auto old = std::find_if(had->begin(), had->end(), [&](const RecentShip& o) {
                return o.eve_id == s.eve_id && !o.name.empty() && o.name != std::to_string(o.eve_id);
            });
            if (old != had->end()) s.name = old->name;
        }
        if (s.name.empty()) s.name = std::to_string(s.eve_id);
    }
    return ships;
}

}  // namespace

bool refresh_due(bool syncd, Timestamp last_sync, Timestamp now) {
    if (!syncd || last_sync > now) return true;
    return whole_seconds_between(last_sync, now) >= REFRESH_INTERVAL;
}

bool refresh_statistics(HttpClient& http, const Endpoints& ep, const PilotHandle& pilot,
                        const SharedCorporationMap& corporations, const SharedAllianceMap& alliances,
                        LookupMemory* memory) {
    uint64_t eve_id = 0;
    bool due = false;
    {
        auto p = pilot->read();
        eve_id = p->eve_id;
        due = refresh_due(p->syncd, p->last_sync, Timestamp::now());
    }
    if (!due) return false;
    if (eve_id == 0) {
        print_line(stderr, "eve_id cannot be 0");
        return false;
    }

    auto stats = fetch_stats(http, ep, eve_id, memory);
    if (!stats) {
        report(stats.error(), "zkill statresponse error: ");
        return false;
    }
    // ESI's affiliation wins over the statistics' info only while it is fresh: one learned
    // hours ago may be older than what the statistics say now.
    const bool affiliated = memory && memory->affiliations.fresh(eve_id);
    uint64_t corp_id = 0;
    uint64_t alliance_id = 0;
    bool need_corp = false;
    bool need_alliance = false;
    {
        auto p = pilot->write();
        p->kills = stats->shipsDestroyed.value_or(0);
        p->losses = stats->shipsLost.value_or(0);
        p->gang_size = stats->avgGangSize ? gang_size_from_average(*stats->avgGangSize) : 0;
        if (!affiliated) {
            apply_affiliation(*p, stats->info.corporationID, stats->info.allianceID.value_or(0));
            if (stats->info.factionID) apply_faction(*p, *stats->info.factionID);
        }
        corp_id = p->corp_id;
        alliance_id = p->alliance_id;
        p->last_sync = Timestamp::now();
        p->danger_ratio = stats->dangerRatio.value_or(0);
        p->syncd = true;
        p->gang_ratio = stats->gangRatio.value_or(0);
        p->cyno = stats->cyno;
        p->fc = stats->fc;
        p->bait = stats->bait;
        p->ganker_count = stats->gankerCount;
        p->awox_count = stats->awoxCount;
        assign_in_place(p->ships_90_days, ships_with_known_names(std::move(stats->recentShips), p->ships_90_days));
        p->sec_status = stats->info.secStatus;
        need_corp = !p->corp_name.has_value();
        need_alliance = !p->alliance_name.has_value();
    }

    // A militia the affiliations did not show (their request failed): the factions' names too.
    if (memory && !affiliated && stats->info.factionID.value_or(0) != 0)
        learn_faction_names(http, ep, memory->factions);
    if (need_corp) look_up_group(http, ep, pilot, Group::Corporation, *corporations, corp_id, memory);
    if (need_alliance && alliance_id != 0)
        look_up_group(http, ep, pilot, Group::Alliance, *alliances, alliance_id, memory);
    return true;
}

void refresh_recent(HttpClient& http, const Endpoints& ep, const PilotHandle& pilot, const SharedShipMap& ships,
                    const ChangedFlag& pilots_changed, KillmailCache* killmails, LookupMemory* memory) {
    const auto losses = fetch_recent(http, ep, pilot, RefList::Losses, "zkillreferror: ", killmails);
    if (!losses.empty()) {
        const bool cyno = carries_cyno(losses);
        pilot->write()->is_cyno = cyno;
    }

    const auto kills = fetch_recent(http, ep, pilot, RefList::Kills, "zkillreferror1: ", killmails);
    if (kills.empty()) {
        name_ships_90_days(http, ep, pilot, *ships, memory);
        pilots_changed->store(true);
        return;
    }

    const uint64_t eve_id = pilot->read()->eve_id;
    std::vector<Ship> recent;
    std::map<uint64_t, Ship> named;  // each type looked up once a refresh
    for (const auto& mail : kills)
        for (const auto& attacker : mail.attackers) {
            if (attacker.character_id != eve_id || !attacker.ship_type_id) continue;
            const uint64_t type = *attacker.ship_type_id;
            auto it = named.find(type);
            if (it == named.end()) it = named.emplace(type, ship_named(http, ep, *ships, type, memory)).first;
            recent.push_back(it->second);
        }
    assign_in_place(pilot->write()->recent_ships, recent);
    name_ships_90_days(http, ep, pilot, *ships, memory);
    pilots_changed->store(true);
}

bool refresh_pilot(HttpClient& http, const Endpoints& ep, const PilotHandle& pilot,
                   const SharedCorporationMap& corporations, const SharedAllianceMap& alliances,
                   const SharedShipMap& ships, const ChangedFlag& pilots_changed, KillmailCache* killmails,
                   LookupMemory* memory) {
    if (!refresh_statistics(http, ep, pilot, corporations, alliances, memory)) return false;
    refresh_recent(http, ep, pilot, ships, pilots_changed, killmails, memory);
    return true;
}

}  // namespace vigilor
