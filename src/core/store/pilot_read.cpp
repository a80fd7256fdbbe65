// The quick reader of "pilots.json" (see pilot_read.hpp).
#include "core/store/pilot_read.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "core/store/json_pull.hpp"
#include "core/store/pilot_fields.hpp"
#include "core/records/standings.hpp"

namespace vigilor::pilot_read {
namespace {

namespace dom = simdjson::dom;
using namespace pilot_fields;
using Type = dom::element_type;

// Where our writer ends one element of the top-level array and starts the next.
constexpr std::string_view CUT = "},\n  {";

// The container of an element whose type has been checked.
dom::array array_of(dom::element e) { return e.get_array().value_unsafe(); }
dom::object object_of(dom::element e) { return e.get_object().value_unsafe(); }

bool read_u64(dom::element e, uint64_t& out, uint64_t max = UINT64_MAX) {
    if (e.type() == Type::UINT64) {
        out = e.get_uint64().value_unsafe();
    } else if (e.type() == Type::INT64 && e.get_int64().value_unsafe() >= 0) {
        out = static_cast<uint64_t>(e.get_int64().value_unsafe());
    } else {
        return false;
    }
    return out <= max;
}

bool read_string(dom::element e, std::string& out) {
    std::string_view s;
    if (e.get_string().get(s)) return false;
    out.assign(s);
    return true;
}

bool read_bool(dom::element e, bool& out) { return !e.get_bool().get(out); }

// An unknown key's value: the document parser has checked its syntax; what is left is that no
// object in it gives a key twice and that it nests no deeper than the pull reader allows.
// `depth` counts the containers open around the value.
bool check_unknown(dom::element e, int depth) {
    if (e.type() == Type::ARRAY) {
        if (depth >= json::Reader::MAX_DEPTH) return false;
        for (dom::element item : array_of(e)) {
            if (!check_unknown(item, depth + 1)) return false;
        }
    } else if (e.type() == Type::OBJECT) {
        if (depth >= json::Reader::MAX_DEPTH) return false;
        std::vector<std::string_view> keys;
        for (const dom::key_value_pair member : object_of(e)) {
            keys.push_back(member.key);
            if (!check_unknown(member.value, depth + 1)) return false;
        }
        std::sort(keys.begin(), keys.end());
        if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return false;
    }
    return true;
}

// The members of an object with a fixed set of known keys, as the pull reader's read_members:
// unknown keys checked and passed over, no key twice, every key of `required` present.
// `field(index, value)` reads known key `index`. `depth` counts the containers open around it.
template <size_t N, class Field>
bool read_members(dom::element e, const std::array<std::string_view, N>& names, uint64_t required, int depth,
                  Field field) {
    if (e.type() != Type::OBJECT || depth >= json::Reader::MAX_DEPTH) return false;
    uint64_t seen = 0;
    std::vector<std::string_view> unknown;
    int hint = 0;
    for (const dom::key_value_pair member : object_of(e)) {
        const int index = json::find_key(member.key, names.data(), static_cast<int>(N), hint);
        if (index < 0) {
            if (std::find(unknown.begin(), unknown.end(), member.key) != unknown.end()) return false;
            unknown.push_back(member.key);
            if (!check_unknown(member.value, depth + 1)) return false;
            continue;
        }
        const uint64_t bit = uint64_t{1} << index;
        if ((seen & bit) || !field(index, member.value)) return false;
        seen |= bit;
        hint = index + 1;
    }
    return (seen & required) == required;
}

// Containers open around a pilot's field values: the top-level array and the pilot.
constexpr int FIELD_DEPTH = 2;

bool read_timestamp(dom::element e, Timestamp& t) {
    return read_members(e, TIMESTAMP_KEYS, 0b11, FIELD_DEPTH, [&](int index, dom::element v) {
        if (index == 0) return read_u64(v, t.secs);
        uint64_t nanos = 0;
        if (!read_u64(v, nanos, NANOS_MAX)) return false;
        t.nanos = static_cast<uint32_t>(nanos);
        return true;
    });
}

bool read_optional_text(dom::element e, std::optional<std::string>& out) {
    if (e.is_null()) return out.reset(), true;
    return read_string(e, out.emplace());
}

template <class T>
bool read_optional_number(dom::element e, std::optional<T>& out, uint64_t max = UINT64_MAX) {
    if (e.is_null()) return out.reset(), true;
    uint64_t n = 0;
    if (!read_u64(e, n, max)) return false;
    out = static_cast<T>(n);
    return true;
}

// {"Kind": ["Level", "Visibility"]}: exactly one key, the kind's stored name.
bool read_standing_entry(dom::element e, std::vector<StandingEntry>& out) {
    if (e.type() != Type::OBJECT) return false;
    const dom::object object = object_of(e);
    if (object.size() != 1) return false;
    const dom::key_value_pair member = *object.begin();
    const auto kind = kind_from_stored(member.key);
    if (!kind || member.value.type() != Type::ARRAY) return false;
    const dom::array pair = array_of(member.value);
    if (pair.size() != 2) return false;
    std::string_view level_name, visibility_name;
    if (pair.at(0).get_string().get(level_name) || pair.at(1).get_string().get(visibility_name)) return false;
    const auto level = level_from_stored(level_name);
    const auto visibility = visibility_from_stored(visibility_name);
    if (!level || !visibility) return false;
    out.push_back(StandingEntry{*kind, *level, *visibility});
    return true;
}

bool read_standing(dom::element e, std::optional<std::vector<StandingEntry>>& out) {
    if (e.is_null()) return out.reset(), true;
    if (e.type() != Type::ARRAY) return false;
    auto& entries = out.emplace();
    for (dom::element entry : array_of(e)) {
        if (!read_standing_entry(entry, entries)) return false;
    }
    return true;
}

bool read_ships(dom::element e, std::vector<Ship>& out) {
    if (e.type() != Type::ARRAY) return false;
    const dom::array ships = array_of(e);
    out.clear();
    out.reserve(ships.size());
    for (dom::element item : ships) {
        Ship& ship = out.emplace_back();
        const bool ok = read_members(item, SHIP_KEYS, 0b11, FIELD_DEPTH + 1, [&](int index, dom::element v) {
            return index == 0 ? read_u64(v, ship.eve_id) : read_string(v, ship.name);
        });
        if (!ok) return false;
    }
    return true;
}

bool read_cyno(dom::element e, std::optional<CynoLabel>& out) {
    if (e.is_null()) return out.reset(), true;
    CynoLabel& label = out.emplace();
    return read_members(e, CYNO_KEYS, 0b1111, FIELD_DEPTH, [&](int index, dom::element v) {
        uint64_t* const counts[] = {&label.count, &label.standard, &label.covert, &label.industrial};
        return read_u64(v, *counts[index]);
    });
}

bool read_level_label(dom::element e, std::optional<LevelLabel>& out, const std::array<std::string_view, 2>& keys) {
    if (e.is_null()) return out.reset(), true;
    LevelLabel& label = out.emplace();
    return read_members(e, keys, 0b11, FIELD_DEPTH, [&](int index, dom::element v) {
        return index == 1 ? read_u64(v, label.number) : read_string(v, label.level);
    });
}

bool read_ships_90_days(dom::element e, std::optional<std::vector<RecentShip>>& out) {
    if (e.is_null()) return out.reset(), true;
    if (e.type() != Type::ARRAY) return false;
    auto& ships = out.emplace();
    for (dom::element item : array_of(e)) {
        RecentShip& ship = ships.emplace_back();
        const bool ok = read_members(item, SHIP_90_KEYS, 0b111, FIELD_DEPTH + 1, [&](int index, dom::element v) {
            if (index == 1) return read_string(v, ship.name);
            return read_u64(v, index == 0 ? ship.eve_id : ship.appearances);
        });
        if (!ok) return false;
    }
    return true;
}

// A JSON number, or the text of one as files written before kept it.
bool read_sec_status(dom::element e, std::optional<double>& out) {
    if (e.is_null()) return out.reset(), true;
    std::optional<double> value;
    std::string_view text;
    if (e.type() == Type::STRING) {
        if (e.get_string().get(text)) return false;
        value = sec_status_from_text(text);
    } else if (e.type() == Type::DOUBLE || e.type() == Type::INT64 || e.type() == Type::UINT64) {
        value = e.get_double().value_unsafe();
    }
    if (!value || !(*value >= SEC_STATUS_MIN && *value <= SEC_STATUS_MAX)) return false;
    out = *value;
    return true;
}

bool read_field(dom::element v, Pilot& p, int index) {
    switch (static_cast<Field>(index)) {
        case NAME: return read_string(v, p.name);
        case EVE_ID: return read_u64(v, p.eve_id);
        case CORP_ID: return read_u64(v, p.corp_id);
        case CORP_TICKER: return read_optional_text(v, p.corp_ticker);
        case CORP_NAME: return read_optional_text(v, p.corp_name);
        case ALLIANCE_NAME: return read_optional_text(v, p.alliance_name);
        case ALLIANCE_TICKER: return read_optional_text(v, p.alliance_ticker);
        case ALLIANCE_ID: return read_u64(v, p.alliance_id);
        case SYNCD: return read_bool(v, p.syncd);
        case LAST_SYNC: return read_timestamp(v, p.last_sync);
        case IS_CYNO: return read_bool(v, p.is_cyno);
        case KILLS: return read_optional_number(v, p.kills);
        case LOSSES: return read_optional_number(v, p.losses);
        case DANGER_RATIO: return read_optional_number(v, p.danger_ratio, 0xFF);
        case LAST_SEEN: return read_timestamp(v, p.last_seen);
        case LAST_SEEN_OLD:
            if (v.is_null()) return p.last_seen_old.reset(), true;
            return read_timestamp(v, p.last_seen_old.emplace());
        case STANDING: return read_standing(v, p.standing);
        case GANG_SIZE: return read_u64(v, p.gang_size);
        case GANG_RATIO: {
            uint64_t n = 0;
            if (!read_u64(v, n, 0xFF)) return false;
            p.gang_ratio = static_cast<uint8_t>(n);
            return true;
        }
        case RECENT_SHIPS: return read_ships(v, p.recent_ships);
        case CYNO: return read_cyno(v, p.cyno);
        case FC: return read_level_label(v, p.fc, FC_KEYS);
        case BAIT: return read_level_label(v, p.bait, BAIT_KEYS);
        case GANKER_COUNT: return read_optional_number(v, p.ganker_count);
        case AWOX_COUNT: return read_optional_number(v, p.awox_count);
        case SHIPS_90_DAYS: return read_ships_90_days(v, p.ships_90_days);
        case SEC_STATUS: return read_sec_status(v, p.sec_status);
        case FACTION_ID: return read_optional_number(v, p.faction_id);
        case FIELD_COUNT: break;
    }
    return false;
}

// The document parser reads "-0" as the integer 0, which the store's rules refuse where an
// unsigned integer is wanted: a piece that may hold one as a number is left to the pull reader.
bool may_hold_minus_zero(std::string_view piece) {
    for (size_t at = piece.find("-0"); at != std::string_view::npos; at = piece.find("-0", at + 1)) {
        const size_t next = at + 2;
        if (next == piece.size()) return true;
        const char c = piece[next];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ',' || c == ']' || c == '}') return true;
    }
    return false;
}

}  // namespace

bool read_quick(std::string_view text, const Sink& sink, const std::function<void(size_t)>& done, size_t piece_size) {
    // Anything but an array is refused by the pull reader at its first byte.
    const size_t first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos || text[first] != '[') return false;
    dom::parser parser;
    std::string piece;  // the piece as an array of its own, then the parser's padding
    size_t start = 0;
    while (true) {
        // The cut: "}" of one element, then its comma and the white space before the next "{".
        const size_t cut = start + piece_size < text.size() ? text.find(CUT, start + piece_size) : std::string_view::npos;
        const size_t end = cut == std::string_view::npos ? text.size() : cut + 1;
        piece.clear();
        if (start > 0) piece += '[';
        piece.append(text.substr(start, end - start));
        if (end < text.size()) piece += ']';
        const size_t length = piece.size();
        piece.append(simdjson::SIMDJSON_PADDING, ' ');
        dom::element array;
        if (parser.parse(piece.data(), length, false).get(array) || array.type() != Type::ARRAY ||
            may_hold_minus_zero(std::string_view(piece.data(), length))) {
            return false;
        }
        for (dom::element item : array_of(array)) {
            Pilot p;
            const bool ok = read_members(item, FIELD_NAMES, REQUIRED, 1,
                                         [&](int index, dom::element v) { return read_field(v, p, index); });
            if (!ok) return false;
            sink(std::move(p));
        }
        done(end);
        if (end == text.size()) return true;
        start = cut + CUT.size() - 1;  // the next element's "{"
    }
}

}  // namespace vigilor::pilot_read
