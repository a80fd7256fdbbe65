// The ESI and zKillboard requests: addresses, headers and bodies, and the mapping of
// transport failures onto the lookups' three error kinds.
#include <nlohmann/json.hpp>

#include "core/lookup/api.hpp"

namespace vigilor {
namespace {

// The path is appended as it stands, so it must begin with a slash. Callers that need another
// priority than PRIORITY_DETAILS overwrite the field afterwards.
HttpRequest esi_get(const Endpoints& ep, std::string path) {
    return HttpRequest{"GET", ep.esi_base + path, {}, {}, PRIORITY_DETAILS};
}

HttpRequest zkill_get(const Endpoints& ep, std::string path, int priority) {
    return HttpRequest{"GET", ep.zkill_base + path, {{"User-Agent", ep.user_agent}}, {}, priority};
}

HttpRequest esi_post(const Endpoints& ep, std::string path, std::string body, int priority) {
    return HttpRequest{"POST", ep.esi_base + path, {{"Content-Type", "application/json"}}, std::move(body), priority};
}

// Only description and kind are carried over, since a failed transfer has no status to report.
// Parse is also what a kind added to the enum later would become, unless it gets its own case.
ApiError from_http(const HttpError& e) {
    switch (e.kind) {
        case HttpError::Kind::ClientBuild: return {ApiError::Kind::ClientBuild, e.description};
        case HttpError::Kind::Request: return {ApiError::Kind::Request, e.description};
        case HttpError::Kind::Body: break;
    }
    // A body cut short (time-out or broken connection while reading) cannot be parsed.
    return {ApiError::Kind::Parse, e.description};
}

// Sends one request and reads its body as a record; the status code is not looked at.
template <class T, class Parse>
Result<T, ApiError> exchange(HttpClient& http, const HttpRequest& request, Parse parse) {
    auto response = http.send(request);
    if (!response) return Err{from_http(response.error())};
    auto record = parse(response->body);
    // The status goes into the error, so a caller can still tell an unreadable error page from a
    // malformed 200 answer.
    if (!record) return Err{ApiError{ApiError::Kind::Parse, record.error(), response->status}};
    return std::move(record).value();
}

bool success(long status) { return status >= 200 && status < 300; }

}  // namespace

// Exactly 40 hexadecimal digits in either case. The hash becomes part of a request path, so
// characters such as '/' or '?' must not get through.
bool is_killmail_hash(std::string_view hash) {
    constexpr std::size_t HASH_LENGTH = 40;
    if (hash.size() != HASH_LENGTH) return false;
    for (const char c : hash) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

// The body is a plain JSON array, such as ["Ann","Bob"]. It is not split here: resolve_names keeps
// each call within NAMES_PER_REQUEST.
HttpRequest names_request(const Endpoints& ep, const std::vector<std::string>& names) {
    // dump() writes compactly and replaces invalid UTF-8 rather than throwing.
    return esi_post(ep, "/universe/ids/",
                    nlohmann::json(names).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    PRIORITY_NAMES);
}

// All ids go into one body, so the caller has to keep the list within what one request may hold.
HttpRequest affiliation_request(const Endpoints& ep, const std::vector<uint64_t>& character_ids) {
    return esi_post(ep, "/characters/affiliation/", nlohmann::json(character_ids).dump(), PRIORITY_NAMES);
}

// fetch_stats also compares this address with the one a redirected answer ended at, so the two
// must match to the character, trailing slash included.
HttpRequest direct_stats_request(const Endpoints& ep, uint64_t character_id) {
    return zkill_get(ep, "/api/stats/characterID/" + std::to_string(character_id) + "/kills/", PRIORITY_STATS);
}

HttpRequest stats_request(const Endpoints& ep, uint64_t character_id) {
    return zkill_get(ep, "/api/stats/characterID/" + std::to_string(character_id) + "/", PRIORITY_STATS);
}

HttpRequest refs_request(const Endpoints& ep, RefList list, uint64_t character_id) {
    const char* kind = list == RefList::Losses ? "losses" : "kills";
    return zkill_get(ep, std::string("/api/") + kind + "/characterID/" + std::to_string(character_id) + "/",
                     PRIORITY_LISTS);
}

// The hash is inserted unchecked; fetch_killmail tests it with is_killmail_hash first.
HttpRequest killmail_request(const Endpoints& ep, uint64_t killmail_id, const std::string& hash) {
    return esi_get(ep, "/killmails/" + std::to_string(killmail_id) + "/" + hash + "/");
}

// Any group other than Corporation is asked as an alliance.
HttpRequest ticker_name_request(const Endpoints& ep, Group group, uint64_t id) {
    const char* kind = group == Group::Corporation ? "/corporations/" : "/alliances/";
    HttpRequest r = esi_get(ep, kind + std::to_string(id) + "/");
    r.priority = PRIORITY_GROUPS;
    return r;
}

HttpRequest type_name_request(const Endpoints& ep, uint64_t type_id) {
    return esi_get(ep, "/universe/types/" + std::to_string(type_id));
}

HttpRequest factions_request(const Endpoints& ep) {
    HttpRequest r = esi_get(ep, "/universe/factions/");
    r.priority = PRIORITY_GROUPS;
    return r;
}

// Sends the names in chunks, one request after another, and joins the characters found in chunk
// order. If the limit were 500, 1200 names would go out as 500, 500 and 200. A failed chunk does
// not stop the later ones, and the call fails only when no chunk was answered.
Result<IdResponse, ApiError> resolve_names(HttpClient& http, const Endpoints& ep,
                                           const std::vector<std::string>& names) {
    IdResponse merged;
    // No names means no request. The loop below runs its body before testing, so without this
    // return it would send an empty list.
    if (names.empty()) return merged;
    std::optional<ApiError> first_error;
    bool any_answer = false;
    std::size_t start = 0;
    do {
        const std::size_t end = std::min(names.size(), start + NAMES_PER_REQUEST);
        std::vector<std::string> chunk(names.begin() + static_cast<std::ptrdiff_t>(start),
                                       names.begin() + static_cast<std::ptrdiff_t>(end));
        auto answer = exchange<IdResponse>(http, names_request(ep, chunk), parse_id_response);
        if (answer) {
            any_answer = true;
            auto& found = answer->characters;
            merged.characters.insert(merged.characters.end(), std::make_move_iterator(found.begin()),
                                     std::make_move_iterator(found.end()));
        } else if (!first_error) {
            first_error = answer.error();
        }
        start = end;
    } while (start < names.size());
    // Each pass either sets any_answer or leaves an error recorded, so first_error holds a value
    // whenever this line dereferences it.
    if (!any_answer) return Err{*first_error};
    return merged;
}

// Chooses between two addresses for the same statistics and remembers the choice in
// memory->statistics. On the usual route, a successful answer that ended at the direct address
// switches later pilots to Direct; a failure on Direct switches them back. Without memory the
// usual route is taken each time and nothing is learned.
Result<StatResponse, ApiError> fetch_stats(HttpClient& http, const Endpoints& ep, uint64_t character_id,
                                           LookupMemory* memory) {
    using Route = StatisticsRoute;
    const Route route = memory ? memory->statistics.begin() : Route::Route;
    if (route == Route::Direct) {
        // One request for this pilot whatever happens: a failure here (a time-out, a 5xx, a
        // 429 the scheduler gave up on) is this pilot's failure, and asking the route at once
        // as well would double the load on a service that may be struggling. The pilots after
        // it go back to the route as it is.
        auto response = http.send(direct_stats_request(ep, character_id));
        // Direct can only have come from memory->statistics, so memory is not null here. A body
        // that fails to parse under a 2xx status does not change the route.
        if (!response || !success(response->status)) memory->statistics.settle(Route::Route);
        if (!response) return Err{from_http(response.error())};
        auto record = parse_stat_response(response->body);
        if (!record) return Err{ApiError{ApiError::Kind::Parse, record.error(), response->status}};
        return std::move(record).value();
    }
    auto response = http.send(stats_request(ep, character_id));
    if (memory && (route == Route::Probe || (response && success(response->status)))) {
        // Redirected means a 2xx answer whose final address equals the direct one for this same
        // pilot.
        const bool redirected = response && success(response->status) &&
                                response->url == direct_stats_request(ep, character_id).url;
        // A probe is settled whatever its outcome, to Direct if redirected and otherwise to Route.
        // An ordinary Route request settles only when redirected. This comes before the error
        // returns below, so a probe whose transfer failed is settled too.
        if (redirected || route == Route::Probe) memory->statistics.settle(redirected ? Route::Direct : Route::Route);
    }
    if (!response) return Err{from_http(response.error())};
    auto record = parse_stat_response(response->body);
    if (!record) return Err{ApiError{ApiError::Kind::Parse, record.error(), response->status}};
    return std::move(record).value();
}

Result<std::vector<AffiliationEntry>, ApiError> fetch_affiliations(HttpClient& http, const Endpoints& ep,
                                                                   const std::vector<uint64_t>& character_ids) {
    auto response = http.send(affiliation_request(ep, character_ids));
    if (!response) return Err{from_http(response.error())};
    // Unlike exchange, this checks the status before parsing, so a refusal is reported with the
    // server's own text instead of a complaint about its shape.
    if (!success(response->status))
        return Err{ApiError{ApiError::Kind::Parse, "refused: " + response->body, response->status}};
    auto record = parse_affiliations(response->body);
    if (!record) return Err{ApiError{ApiError::Kind::Parse, record.error(), response->status}};
    return std::move(record).value();
}

Result<std::vector<KillReference>, ApiError> fetch_refs(HttpClient& http, const Endpoints& ep, RefList list,
                                                        uint64_t character_id) {
    return exchange<std::vector<KillReference>>(http, refs_request(ep, list, character_id),
                                                parse_kill_references);
}

Result<KillMail, ApiError> fetch_killmail(HttpClient& http, const Endpoints& ep, uint64_t killmail_id,
                                          const std::string& hash) {
    // Refused before anything is sent, yet reported as a Request error, so callers need no
    // separate case for it.
    if (!is_killmail_hash(hash)) return Err{ApiError{ApiError::Kind::Request, "not a killmail hash"}};
    return exchange<KillMail>(http, killmail_request(ep, killmail_id, hash), parse_killmail);
}

Result<TickerNameJsonHolder, ApiError> fetch_ticker_name(HttpClient& http, const Endpoints& ep, Group group,
                                                         uint64_t id) {
    return exchange<TickerNameJsonHolder>(http, ticker_name_request(ep, group, id), parse_ticker_name_holder);
}

Result<NameJsonHolder, ApiError> fetch_type_name(HttpClient& http, const Endpoints& ep, uint64_t type_id) {
    return exchange<NameJsonHolder>(http, type_name_request(ep, type_id), parse_name_holder);
}

Result<std::vector<FactionEntry>, ApiError> fetch_factions(HttpClient& http, const Endpoints& ep) {
    return exchange<std::vector<FactionEntry>>(http, factions_request(ep), parse_factions);
}

}  // namespace vigilor
