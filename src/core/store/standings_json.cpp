// standings.json: the user's standings toward pilots, corporations and alliances.
#include <array>

#include "core/store/atomic_file.hpp"
#include "core/store/store_files.hpp"
#include "core/store/store_json.hpp"

namespace vigilor {

namespace store_json {

// The bound is inclusive: with a max of 255, 255 is returned and 256 fails the reader.
std::optional<uint64_t> read_bounded(json::Reader& r, uint64_t max) {
    const auto n = r.u64();
    if (!n || *n > max) {
        r.fail();
        return std::nullopt;
    }
    return n;
}

// Pulls the two elements one by one and then asks for a third, which must not be there. Each
// failure marks the reader as failed as well as returning nothing, so the fault also reaches
// callers that look only at the reader.
std::optional<StandingValue> read_pair(json::Reader& r) {
    if (!r.begin_array() || !r.next_element()) return r.fail(), std::nullopt;
    const auto level_name = r.string();
    const auto level = level_name ? level_from_stored(*level_name) : std::nullopt;
    if (!level || !r.next_element()) return r.fail(), std::nullopt;
    const auto visibility_name = r.string();
    const auto visibility = visibility_name ? visibility_from_stored(*visibility_name) : std::nullopt;
    if (!visibility || r.next_element()) return r.fail(), std::nullopt;
    return StandingValue{*level, *visibility};
}

void write_pair(json::Writer& w, StandingValue value) {
    w.begin_array();
    w.string(level_info(value.level).stored_name);
    w.string(stored_name(value.visibility));
    w.end_array();
}

}  // namespace store_json

namespace {

// A key's position here is cast to StandingKind both when reading and when writing, so changing
// the order changes which map each key stands for.
constexpr std::array<std::string_view, 3> MAP_KEYS = {"pilots", "corporations", "alliances"};

void read_map(json::Reader& r, StandingMap& map) {
    std::string_view key;
    if (!r.begin_object()) return;
    while (r.next_member(key)) {
        // Copied before the value is read, so the name does not depend on the key's view staying
        // valid once the reader moves on.
        std::string name(key);
        const auto value = store_json::read_pair(r);
        // emplace reports false for a name already in the map, which turns a pilot or group listed
        // twice into a failure instead of keeping the first entry.
        if (!value || !map.emplace(std::move(name), *value).second) return r.fail();
    }
}

void write_map(json::Writer& w, const StandingMap& map) {
    w.begin_object();
    for (const auto& [name, value] : map) {
        w.key(name);
        store_json::write_pair(w, value);
    }
    w.end_object();
}

}  // namespace

std::optional<Standings> parse_standings(std::string_view text) {
    json::Reader r(text);
    Standings s;
    auto seen = store_json::read_members(r, MAP_KEYS, [&](int index) {
        read_map(r, s.map_for(static_cast<StandingKind>(index)));
    });
    // One bit per entry of MAP_KEYS. This has to come before finish(), whose verdict then covers a
    // missing key along with the faults met while reading.
    if (!seen.has_all(0b111)) r.fail();
    if (!r.finish()) return std::nullopt;
    return s;
}

std::string standings_text(const Standings& standings) {
    std::string out;
    json::Writer w(out, json::Writer::Style::Pretty);
    w.begin_object();
    for (size_t i = 0; i < MAP_KEYS.size(); ++i) {
        w.key(MAP_KEYS[i]);
        write_map(w, standings.map_for(static_cast<StandingKind>(i)));
    }
    w.end_object();
    return out;
}

// An absent result becomes empty standings, so the caller cannot tell a missing or unreadable file
// from one without entries.
Standings load_standings(const std::filesystem::path& dir) {
    auto s = read_or_keep(dir / STANDINGS_FILE, parse_standings);
    return s ? std::move(*s) : Standings{};
}

Status<std::string> save_standings(const std::filesystem::path& dir, const Standings& standings) {
    return write_file_atomically(dir / STANDINGS_FILE, standings_text(standings));
}

}  // namespace vigilor
