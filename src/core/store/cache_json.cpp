// The id-to-name caches: ship_map.dat, corporation_map.dat and alliance_map.dat.
#include "core/store/atomic_file.hpp"
#include "core/store/store_files.hpp"
#include "core/store/store_json.hpp"

namespace vigilor {
namespace {

// Reads an object of id keys, `value(id)` reading each value; a repeated id fails.
template <class ReadValue>
void read_id_object(json::Reader& r, ReadValue value) {
    // The view is valid only until the next call on the reader, so the key becomes a number before
    // `value` reads on. A false from `value` fails the reader here, which covers a repeated id
    // that the reader itself accepts.
    std::string_view key;
    if (!r.begin_object()) return;
    while (r.next_member(key)) {
        const auto id = parse_id_key(key);
        if (!id || !value(*id)) return r.fail();
    }
}

// Ids become decimal keys without leading zeros, the one spelling parse_id_key takes, so the text
// reads back to the same ids.
template <class Map, class WriteValue>
std::string id_object_text(const Map& map, WriteValue value) {
    std::string out;
    json::Writer w(out, json::Writer::Style::Compact);
    w.begin_object();
    for (const auto& [id, v] : map) {  // std::map: ascending numeric id order
        w.key(std::to_string(id));
        value(w, v);
    }
    w.end_object();
    return out;
}

template <class Map>
Status<std::string> save_locked(const std::filesystem::path& path, const Locked<Map>& map,
                                std::string (*text)(const Map&)) {
    const Map copy = map.snapshot();  // a refresh filling the map waits only for the copy
    return write_file_atomically(path, text(copy));
}

}  // namespace

std::optional<uint64_t> parse_id_key(std::string_view key) {
    // Each id has one spelling: "0" passes, while "" and "007" do not, so two different keys
    // cannot name the same id.
    if (key.empty() || (key.size() > 1 && key[0] == '0')) return std::nullopt;
    uint64_t n = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, because unsigned overflow would wrap silently. With n =
        // 1844674407370955161, d = 5 gives that same limit and passes as UINT64_MAX; d = 6 lowers
        // the limit by one and is refused.
        if (n > (UINT64_MAX - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

std::optional<ShipMap> parse_ship_map(std::string_view text) {
    json::Reader r(text);
    ShipMap ships;
    read_id_object(r, [&](uint64_t id) {
        auto name = r.string();
        return name && ships.emplace(id, std::move(*name)).second;
    });
    // One bad entry or trailing text rejects everything; the entries gathered so far are dropped.
    if (!r.finish()) return std::nullopt;
    return ships;
}

std::string ship_map_text(const ShipMap& ships) {
    return id_object_text(ships, [](json::Writer& w, const std::string& name) { w.string(name); });
}

// Serves corporations and alliances alike: each id holds an array of ticker, then name.
std::optional<CorporationMap> parse_ticker_map(std::string_view text) {
    json::Reader r(text);
    CorporationMap map;
    read_id_object(r, [&](uint64_t id) {
        if (!r.begin_array() || !r.next_element()) return false;
        auto ticker = r.string();
        if (!ticker || !r.next_element()) return false;
        auto name = r.string();
        // This call also closes the inner array. Without it the array would stay the innermost
        // open container and the next next_member would fail.
        if (!name || r.next_element()) return false;  // exactly two elements
        return map.emplace(id, TickerName{std::move(*ticker), std::move(*name)}).second;
    });
    if (!r.finish()) return std::nullopt;
    return map;
}

std::string ticker_map_text(const CorporationMap& map) {
    return id_object_text(map, [](json::Writer& w, const TickerName& t) {
        w.begin_array();
        w.string(t.ticker);
        w.string(t.name);
        w.end_array();
    });
}

CorporationMap load_corporations(const std::filesystem::path& dir) {
    auto map = read_or_keep(dir / CORPORATIONS_FILE, parse_ticker_map);
    // The caller gets an empty map when nothing usable was read, and cannot tell that from a
    // stored empty object.
    return map ? std::move(*map) : CorporationMap{};
}

AllianceMap load_alliances(const std::filesystem::path& dir) {
    auto map = read_or_keep(dir / ALLIANCES_FILE, parse_ticker_map);
    return map ? std::move(*map) : AllianceMap{};
}

ShipMap load_ships(const std::filesystem::path& dir) {
    auto map = read_or_keep(dir / SHIPS_FILE, parse_ship_map);
    return map ? std::move(*map) : ShipMap{};
}

Status<std::string> save_corporations(const std::filesystem::path& dir, const Locked<CorporationMap>& map) {
    return save_locked(dir / CORPORATIONS_FILE, map, &ticker_map_text);
}

Status<std::string> save_alliances(const std::filesystem::path& dir, const Locked<AllianceMap>& map) {
    return save_locked(dir / ALLIANCES_FILE, map, &ticker_map_text);
}

Status<std::string> save_ships(const std::filesystem::path& dir, const Locked<ShipMap>& map) {
    return save_locked(dir / SHIPS_FILE, map, &ship_map_text);
}

}  // namespace vigilor
