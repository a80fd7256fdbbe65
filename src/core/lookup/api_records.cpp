// Readers of the ESI and zKillboard answers, over the strict JSON layer.
#include <utility>

#include "core/lookup/api.hpp"
#include "core/lookup/json_read.hpp"

namespace vigilor {
namespace {

using json::Value;
using Text = std::string;

// Success carries the record; failure carries a short text to which parse_with later adds its
// common prefix.
template <class T>
using Read = Result<T, Text>;

Text missing(std::string_view key) { return "missing field `" + Text(key) + "`"; }
Text wrong(std::string_view key, std::string_view want) {
    return "invalid type for `" + Text(key) + "`, expected " + Text(want);
}

// A required member read with `get`; `want` names the expected kind for the message.
template <class Get>
auto required(const Value& obj, std::string_view key, Get get, std::string_view want)
    -> Read<typename decltype(get(obj))::value_type> {
    // The success type is whatever `get` holds in its optional, so with u64 this gives a
    // Read<uint64_t>. A missing member and one that `get` rejects fail with different messages,
    // which keeps the two cases apart in the final error text.
    const Value* m = json::member(obj, key);
    if (!m) return Err{missing(key)};
    auto v = get(*m);
    if (!v) return Err{wrong(key, want)};
    return std::move(*v);
}

// An optional member: missing or null reads as absent; anything else must read with `get`.
template <class Get>
auto optional(const Value& obj, std::string_view key, Get get, std::string_view want)
    -> Read<decltype(get(obj))> {
    const Value* m = json::present(obj, key);
    // This is a success that holds an empty optional: absence is no error here, while a present
    // member that `get` rejects is one.
    if (!m) return decltype(get(obj)){};
    auto v = get(*m);
    if (!v) return Err{wrong(key, want)};
    return v;
}

// Moves the value of a Read into `target`, or returns its error from the function using the macro,
// so that function must itself return a Result with a Text error. The do/while makes it a single
// statement. A comma outside parentheses would split the macro's arguments, so a template call in
// it can name only one type, as read_list<KillMailItem>(...) does.
#define TRY_ASSIGN(target, expr)              \
    do {                                      \
        auto r_ = (expr);                     \
        if (!r_) return Err{r_.error()};      \
        target = std::move(r_).value();       \
    } while (0)

// The kinds to pass as `get`. Each gives an optional that is empty when the value cannot be read
// as that kind, and `required` and `optional` turn that emptiness into an error naming the member.
const auto u64 = [](const Value& v) { return json::as_u64(v); };
const auto u8 = [](const Value& v) { return json::as_u8(v); };
const auto f64 = [](const Value& v) { return json::as_f64(v); };
const auto text = [](const Value& v) { return json::as_string(v); };

// Only a non-object, a bad allianceID or a missing or bad corporationID makes this fail, and with
// it the whole statistics record. The faction and security status never do.
Read<StatInfoResponse> read_info(const Value& v) {
    if (!v.is_object()) return Err{Text("expected `info` object")};
    StatInfoResponse info;
    TRY_ASSIGN(info.allianceID, optional(v, "allianceID", u64, "u64"));
    if (info.allianceID == 0u) info.allianceID.reset();  // zKillboard writes 0 for "no alliance"
    TRY_ASSIGN(info.corporationID, required(v, "corporationID", u64, "u64"));
    // Read leniently, as the labels are: a faction that is not a number leaves it unknown.
    info.factionID = 0;
    // Three outcomes: an absent faction keeps the 0 set above, a number replaces it, and a present
    // value that is not a number empties the field.
    if (const Value* faction = json::present(v, "factionID")) info.factionID = json::as_u64(*faction);
    if (const Value* sec = json::present(v, "secStatus")) {
        const auto status = json::as_f64(*sec);
        // Both ends of the range are accepted, so -10.0 and 5.0 are stored. A value outside it,
        // such as 5.1, is dropped without an error and secStatus keeps its initial state.
        if (status && *status >= -10.0 && *status <= 5.0) info.secStatus = *status;
    }
    return info;
}

// The labels are read leniently: one that does not have the expected shape is left out.
std::optional<uint64_t> count_member(const Value& obj, std::string_view key) {
    // An absent count is 0, but a present one that cannot be read gives an empty optional, which
    // lets callers reject the whole label instead of taking it for 0.
    const Value* m = json::present(obj, key);
    if (!m) return uint64_t{0};
    return json::as_u64(*m);
}

// `count` must be present; the other three default to 0. So {"count": 3, "covert": 2} reads as 3,
// 0, 2, 0, while one unreadable member discards the label altogether.
std::optional<CynoLabel> read_cyno(const Value& v) {
    if (!v.is_object() || !json::present(v, "count")) return std::nullopt;
    const auto count = count_member(v, "count");
    const auto standard = count_member(v, "standard");
    const auto covert = count_member(v, "covert");
    const auto industrial = count_member(v, "industrial");
    if (!count || !standard || !covert || !industrial) return std::nullopt;
    return CynoLabel{*count, *standard, *covert, *industrial};
}

// {"level": "low"|"medium"|"high", <number_key>: N}; fc scores may come with a fraction.
std::optional<LevelLabel> read_level(const Value& v, std::string_view number_key) {
    // The level must be one of the three exact lower-case words. The number is optional and stays
    // 0 when absent, but an unreadable one loses the label, level included.
    if (!v.is_object()) return std::nullopt;
    const Value* level = json::member(v, "level");
    const auto name = level ? json::as_string(*level) : std::nullopt;
    if (!name || (*name != "low" && *name != "medium" && *name != "high")) return std::nullopt;
    LevelLabel label{*name, 0};
    if (const Value* n = json::present(v, number_key)) {
        const auto number = json::as_f64(*n);
        // The bound is 2^64, the first value too large for uint64_t; converting a double outside
        // the range would be undefined behaviour. Writing the lower check as !(x >= 0.0) also
        // rejects NaN. The cast drops the fraction, so 12.7 becomes 12.
        if (!number || !(*number >= 0.0) || *number >= 18446744073709551616.0) return std::nullopt;
        label.number = static_cast<uint64_t>(*number);
    }
    return label;
}

std::optional<std::vector<RecentShip>> read_recent_ships(const Value& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<RecentShip> ships;
    for (const Value& entry : v) {
        // Reading stops once the list is full, so entries after that point are not checked and
        // cannot spoil it.
        if (ships.size() == RECENT_SHIPS_KEPT) break;
        if (!entry.is_object()) return std::nullopt;
        const Value* type = json::member(entry, "shipTypeID");
        const uint64_t id = type ? json::as_u64(*type).value_or(0) : 0;
        const auto appearances = count_member(entry, "appearances");
        // One entry without a usable ship id, or with an unreadable count, drops the whole list
        // rather than that entry. A missing `appearances` is accepted as 0.
        if (id == 0 || !appearances) return std::nullopt;
        ships.push_back(RecentShip{id, {}, *appearances});
    }
    return ships;
}

// A count of 0 is no label: the pilot does not qualify, whatever key says so.
std::optional<uint64_t> counted(std::optional<uint64_t> count) {
    if (count && *count == 0) return std::nullopt;
    return count;
}

// Nothing here can fail: a label that does not read is left empty and the rest of the record
// stands. The zero rule covers cyno, gankerCount and awoxCount; an fc or bait label with the
// number 0 is kept, because its level still says something.
void read_labels(const Value& v, StatResponse& s) {
    if (const Value* m = json::present(v, "cyno")) {
        s.cyno = read_cyno(*m);
        if (s.cyno && s.cyno->count == 0) s.cyno.reset();
    }
    if (const Value* m = json::present(v, "fc")) s.fc = read_level(*m, "score");
    if (const Value* m = json::present(v, "bait")) s.bait = read_level(*m, "count");
    if (const Value* m = json::present(v, "gankerCount")) s.gankerCount = counted(json::as_u64(*m));
    if (const Value* m = json::present(v, "awoxCount")) s.awoxCount = counted(json::as_u64(*m));
    if (const Value* m = json::present(v, "recentShips")) s.recentShips = read_recent_ships(*m);
}

// The counters and ratios may be absent but must have the right kind when present, and `info` must
// be there. The labels come last, once everything that can reject the record has passed.
Read<StatResponse> read_stats(const Value& v) {
    if (!v.is_object()) return Err{Text("expected statistics object")};
    StatResponse s;
    TRY_ASSIGN(s.shipsDestroyed, optional(v, "shipsDestroyed", u64, "u64"));
    TRY_ASSIGN(s.shipsLost, optional(v, "shipsLost", u64, "u64"));
    TRY_ASSIGN(s.avgGangSize, optional(v, "avgGangSize", f64, "f64"));
    TRY_ASSIGN(s.dangerRatio, optional(v, "dangerRatio", u8, "u8"));
    TRY_ASSIGN(s.gangRatio, optional(v, "gangRatio", u8, "u8"));
    const Value* info = json::member(v, "info");
    if (!info) return Err{missing("info")};
    TRY_ASSIGN(s.info, read_info(*info));
    read_labels(v, s);
    return s;
}

// All or nothing: the first element its reader rejects ends the read with that element's error,
// and the elements already read are discarded. The order of the array is kept, an empty array is a
// valid empty list, and `what` serves only the message for a value that is not an array.
template <class T, class Reader>
Read<std::vector<T>> read_list(const Value& v, std::string_view what, Reader reader) {
    if (!v.is_array()) return Err{"expected " + Text(what) + " array"};
    std::vector<T> out;
    out.reserve(v.size());
    for (const Value& element : v) {
        auto r = reader(element);
        if (!r) return Err{r.error()};
        out.push_back(std::move(r).value());
    }
    return out;
}

Read<KillMailItem> read_item(const Value& v) {
    if (!v.is_object()) return Err{Text("expected item object")};
    KillMailItem item;
    TRY_ASSIGN(item.item_type_id, required(v, "item_type_id", u64, "u64"));
    return item;
}

// Both ids may be missing, so even an empty object counts as an attacker and keeps its place in
// the list.
Read<KillMailAttacker> read_attacker(const Value& v) {
    if (!v.is_object()) return Err{Text("expected attacker object")};
    KillMailAttacker a;
    TRY_ASSIGN(a.character_id, optional(v, "character_id", u64, "u64"));
    TRY_ASSIGN(a.ship_type_id, optional(v, "ship_type_id", u64, "u64"));
    return a;
}

// The victim object and the attackers array are both required, though the array may be empty. Of
// each item only its type id is kept.
Read<KillMail> read_killmail(const Value& v) {
    if (!v.is_object()) return Err{Text("expected killmail object")};
    KillMail km;
    const Value* victim = json::member(v, "victim");
    if (!victim) return Err{missing("victim")};
    if (!victim->is_object()) return Err{Text("expected `victim` object")};
    // A victim whose ship held nothing may come without `items`: that is an empty list.
    if (const Value* items = json::present(*victim, "items")) {
        TRY_ASSIGN(km.victim.items, read_list<KillMailItem>(*items, "items", read_item));
    }
    const Value* attackers = json::member(v, "attackers");
    if (!attackers) return Err{missing("attackers")};
    TRY_ASSIGN(km.attackers, read_list<KillMailAttacker>(*attackers, "attackers", read_attacker));
    return km;
}

// Needs the id and the hash, which together address the full killmail in killmail_request. The
// hash is taken here as any string; fetch_killmail checks its form before using it.
Read<KillReference> read_reference(const Value& v) {
    if (!v.is_object()) return Err{Text("expected kill reference object")};
    KillReference r;
    TRY_ASSIGN(r.killmail_id, required(v, "killmail_id", u64, "u64"));
    const Value* zkb = json::member(v, "zkb");
    if (!zkb) return Err{missing("zkb")};
    if (!zkb->is_object()) return Err{Text("expected `zkb` object")};
    TRY_ASSIGN(r.zkb.hash, required(*zkb, "hash", text, "string"));
    if (json::member(v, "victim") && json::member(v, "attackers")) {
        // An embedded killmail is a bonus: when it does not read, its error is dropped and the
        // reference stays usable without it, so one odd killmail does not fail the whole list.
        if (auto embedded = read_killmail(v)) r.killmail = std::move(embedded).value();
    }
    return r;
}

Read<CharacterEntry> read_character(const Value& v) {
    if (!v.is_object()) return Err{Text("expected character object")};
    CharacterEntry c;
    TRY_ASSIGN(c.id, required(v, "id", u64, "u64"));
    TRY_ASSIGN(c.name, required(v, "name", text, "string"));
    return c;
}

// The common path of the public parsers: strict JSON first, then the reader on the root value.
// Both failures get the same prefix, so a statistics body of [] ends as "error decoding response
// body: expected statistics object". The document is local to this call, so a reader must return a
// record that does not point into it.
template <class T, class Reader>
Read<T> parse_with(std::string_view body, Reader reader) {
    auto doc = json::parse_strict(body);
    if (!doc) return Err{"error decoding response body: " + doc.error()};
    auto r = reader(*doc);
    if (!r) return Err{"error decoding response body: " + r.error()};
    return std::move(r).value();
}

Read<AffiliationEntry> read_affiliation(const Value& v) {
    if (!v.is_object()) return Err{Text("expected affiliation object")};
    AffiliationEntry a;
    TRY_ASSIGN(a.character_id, required(v, "character_id", u64, "u64"));
    TRY_ASSIGN(a.corporation_id, required(v, "corporation_id", u64, "u64"));
    TRY_ASSIGN(a.alliance_id, optional(v, "alliance_id", u64, "u64"));
    // An empty optional never equals 0, so this clears only an id that was sent as 0; absent and 0
    // then look the same to callers. The faction below is treated alike.
    if (a.alliance_id == 0u) a.alliance_id.reset();
    TRY_ASSIGN(a.faction_id, optional(v, "faction_id", u64, "u64"));
    if (a.faction_id == 0u) a.faction_id.reset();
    return a;
}

Read<FactionEntry> read_faction(const Value& v) {
    if (!v.is_object()) return Err{Text("expected faction object")};
    FactionEntry f;
    TRY_ASSIGN(f.faction_id, required(v, "faction_id", u64, "u64"));
    TRY_ASSIGN(f.name, required(v, "name", text, "string"));
    return f;
}

}  // namespace

Result<StatResponse, std::string> parse_stat_response(std::string_view body) {
    return parse_with<StatResponse>(body, read_stats);
}

// The root must be an array, and a reference lacking its id or hash fails the whole answer.
Result<std::vector<KillReference>, std::string> parse_kill_references(std::string_view body) {
    return parse_with<std::vector<KillReference>>(
        body, [](const Value& v) { return read_list<KillReference>(v, "kill reference", read_reference); });
}

Result<KillMail, std::string> parse_killmail(std::string_view body) {
    return parse_with<KillMail>(body, read_killmail);
}

Result<NameJsonHolder, std::string> parse_name_holder(std::string_view body) {
    return parse_with<NameJsonHolder>(body, [](const Value& v) -> Read<NameJsonHolder> {
        if (!v.is_object()) return Err{Text("expected object")};
        NameJsonHolder h;
        TRY_ASSIGN(h.name, required(v, "name", text, "string"));
        return h;
    });
}

Result<TickerNameJsonHolder, std::string> parse_ticker_name_holder(std::string_view body) {
    return parse_with<TickerNameJsonHolder>(body, [](const Value& v) -> Read<TickerNameJsonHolder> {
        if (!v.is_object()) return Err{Text("expected object")};
        TickerNameJsonHolder h;
        TRY_ASSIGN(h.name, required(v, "name", text, "string"));
        TRY_ASSIGN(h.ticker, required(v, "ticker", text, "string"));
        return h;
    });
}

Result<IdResponse, std::string> parse_id_response(std::string_view body) {
    return parse_with<IdResponse>(body, [](const Value& v) -> Read<IdResponse> {
        if (!v.is_object()) return Err{Text("expected object")};
        IdResponse r;
        // An answer without `characters` is a success with an empty list: none of the names asked
        // is a character.
        if (const Value* chars = json::member(v, "characters")) {
            TRY_ASSIGN(r.characters, read_list<CharacterEntry>(*chars, "characters", read_character));
        }
        return r;
    });
}

Result<std::vector<AffiliationEntry>, std::string> parse_affiliations(std::string_view body) {
    return parse_with<std::vector<AffiliationEntry>>(
        body, [](const Value& v) { return read_list<AffiliationEntry>(v, "affiliation", read_affiliation); });
}

Result<std::vector<FactionEntry>, std::string> parse_factions(std::string_view body) {
    return parse_with<std::vector<FactionEntry>>(
        body, [](const Value& v) { return read_list<FactionEntry>(v, "faction", read_faction); });
}

}  // namespace vigilor

namespace vigilor {

}  // namespace vigilor
