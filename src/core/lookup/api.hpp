#pragma once
// The ESI and zKillboard requests and the records their answers are read into.
// Record fields keep the services' own key spellings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lookup/lookup_services.hpp"
#include "core/lookup/http.hpp"
#include "core/records/pilot.hpp"
#include "core/records/result.hpp"

namespace vigilor {

struct ApiError {
    enum class Kind { ClientBuild, Request, Parse };
    Kind kind = Kind::Request;
    std::string description;
    long status = 0;  // the answer's HTTP status, 0 when none arrived
};

struct StatInfoResponse {
    std::optional<uint64_t> allianceID;  // 0 from zKillboard reads as absent
    uint64_t corporationID = 0;
    std::optional<double> secStatus;  // -10 to 5; anything else reads as absent
    // 0 when the pilot is in no militia (0, null or left out); absent when it is not a number,
    // which says nothing either way.
    std::optional<uint64_t> factionID;
};

struct StatResponse {
    std::optional<uint64_t> shipsDestroyed;
    std::optional<uint64_t> shipsLost;
    std::optional<double> avgGangSize;
    std::optional<uint8_t> dangerRatio;
    std::optional<uint8_t> gangRatio;
    StatInfoResponse info;
    // Labels: each absent when the pilot does not qualify or when its value is malformed (a
    // malformed label is left out, never a reason to refuse the answer).
    std::optional<CynoLabel> cyno;
    std::optional<LevelLabel> fc;
    std::optional<LevelLabel> bait;
    std::optional<uint64_t> gankerCount;
    std::optional<uint64_t> awoxCount;
    std::optional<std::vector<RecentShip>> recentShips;  // names left empty, at most 5
};

struct ZkillHash {
    std::string hash;
};

struct KillMailItem {
    uint64_t item_type_id = 0;
};

struct KillMailVictim {
    std::vector<KillMailItem> items;  // missing or null reads as empty
};

struct KillMailAttacker {
    std::optional<uint64_t> character_id;
    std::optional<uint64_t> ship_type_id;
};

struct KillMail {
    KillMailVictim victim;
    std::vector<KillMailAttacker> attackers;
};

struct KillReference {
    uint64_t killmail_id = 0;
    ZkillHash zkb;
    // Newer zKillboard answers carry the whole ESI killmail in each entry, beside `zkb`;
    // when its `victim` and `attackers` read, no ESI request is needed. An embedded
    // killmail that does not read is left out here and fetched as usual.
    std::optional<KillMail> killmail;
};

struct NameJsonHolder {
    std::string name;
};

struct TickerNameJsonHolder {
    std::string name;
    std::string ticker;
};

struct CharacterEntry {
    uint64_t id = 0;
    std::string name;
};

// One element of ESI's affiliation answer; alliance_id is absent when the corporation has none.
struct AffiliationEntry {
    uint64_t character_id = 0;
    uint64_t corporation_id = 0;
    std::optional<uint64_t> alliance_id;
    std::optional<uint64_t> faction_id;  // the militia's faction; absent (as is 0) when none
};

// One faction of ESI's list of factions (its other keys are skipped).
struct FactionEntry {
    uint64_t faction_id = 0;
    std::string name;
};

struct IdResponse {
    std::vector<CharacterEntry> characters;  // missing reads as empty
};

// Readers of one answer body each; the error text says what was wrong.
Result<StatResponse, std::string> parse_stat_response(std::string_view text);
Result<std::vector<KillReference>, std::string> parse_kill_references(std::string_view text);
Result<KillMail, std::string> parse_killmail(std::string_view text);
Result<NameJsonHolder, std::string> parse_name_holder(std::string_view text);
Result<TickerNameJsonHolder, std::string> parse_ticker_name_holder(std::string_view text);
Result<IdResponse, std::string> parse_id_response(std::string_view text);
Result<std::vector<AffiliationEntry>, std::string> parse_affiliations(std::string_view text);
Result<std::vector<FactionEntry>, std::string> parse_factions(std::string_view text);

// A killmail hash as zKillboard gives it: exactly 40 hexadecimal characters. Only such a
// hash is ever put into an ESI address.
bool is_killmail_hash(std::string_view hash);

enum class RefList { Losses, Kills };


// ESI takes at most this many names per names-to-ids request.
inline constexpr std::size_t NAMES_PER_REQUEST = 500;
// zKillboard lists at most this many ships of the last 90 days; more are not kept.
inline constexpr std::size_t RECENT_SHIPS_KEPT = 5;

// ESI takes at most this many character ids per affiliation request.
inline constexpr std::size_t AFFILIATIONS_PER_REQUEST = 1000;

// Names to ids. Up to 500 names go in one request; more are sent in order in requests of
// 500 and the answers merged. Fails only when every request failed. No names: no request
// (ESI refuses an empty list), and an empty answer.
Result<IdResponse, ApiError> resolve_names(HttpClient& http, const Endpoints& ep,
                                           const std::vector<std::string>& names);
// A pilot's statistics. With `memory`, once the route has been seen to redirect to its
// ".../kills/" form, that form is asked directly; should it fail, this pilot's statistics
// fail (one request, not two) and the pilots after it ask the route as it is again.
Result<StatResponse, ApiError> fetch_stats(HttpClient& http, const Endpoints& ep, uint64_t character_id,
                                           LookupMemory* memory = nullptr);
// The affiliations of up to AFFILIATIONS_PER_REQUEST characters in one request. ESI
// refuses the whole request (an error with a 4xx status) when one id is not a character.
Result<std::vector<AffiliationEntry>, ApiError> fetch_affiliations(HttpClient& http, const Endpoints& ep,
                                                                   const std::vector<uint64_t>& character_ids);
Result<std::vector<KillReference>, ApiError> fetch_refs(HttpClient& http, const Endpoints& ep,
                                                        RefList list, uint64_t character_id);
// A hash that is not a killmail hash fails as a request error without a request.
Result<KillMail, ApiError> fetch_killmail(HttpClient& http, const Endpoints& ep, uint64_t killmail_id,
                                          const std::string& hash);
Result<TickerNameJsonHolder, ApiError> fetch_ticker_name(HttpClient& http, const Endpoints& ep, Group group,
                                                         uint64_t id);
Result<NameJsonHolder, ApiError> fetch_type_name(HttpClient& http, const Endpoints& ep, uint64_t type_id);
// Every faction of the game with its name: one request, answered the same all day.
Result<std::vector<FactionEntry>, ApiError> fetch_factions(HttpClient& http, const Endpoints& ep);

// The requests themselves, for tests and for anything placed between the lookups and HTTP.
HttpRequest names_request(const Endpoints& ep, const std::vector<std::string>& names);
HttpRequest stats_request(const Endpoints& ep, uint64_t character_id);
HttpRequest direct_stats_request(const Endpoints& ep, uint64_t character_id);  // ".../kills/"
HttpRequest affiliation_request(const Endpoints& ep, const std::vector<uint64_t>& character_ids);
HttpRequest refs_request(const Endpoints& ep, RefList list, uint64_t character_id);
HttpRequest killmail_request(const Endpoints& ep, uint64_t killmail_id, const std::string& hash);
HttpRequest ticker_name_request(const Endpoints& ep, Group group, uint64_t id);
HttpRequest type_name_request(const Endpoints& ep, uint64_t type_id);
HttpRequest factions_request(const Endpoints& ep);

}  // namespace vigilor
