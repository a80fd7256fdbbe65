/*
 * Converts a Configuration to and from its JSON text and loads or saves that text in a directory.
 * A key's position in one table drives everything: parsing turns a key or array position into an
 * index, and read_field and write_field switch on it, falling back to a table of member pointers
 * for plain switches. Readers do not report errors themselves; they leave the JSON reader failed,
 * and parse_configuration checks that once at the end and discards the partly filled record.
 * Loading falls back to defaults, which it saves before returning them.
 */
#include "core/store/configuration_file.hpp"

#include <array>
#include <string>
#include <utility>

#include "core/store/atomic_file.hpp"
#include "core/store/json_pull.hpp"
#include "core/store/json_write.hpp"

namespace vigilor {
namespace {

// The keys in written order. The first twenty are the original ones (and the whole of the
// array form); later keys are optional. The keys that are not booleans have named indices;
// every other key stores the switch found at its index in SWITCHES.
constexpr int KEY_COUNT = 32;
// Sets both the exact length of the array form and the keys an object must hold, so raising it
// would reject files that are accepted now.
constexpr int ORIGINAL_KEY_COUNT = 20;
// Positions are shared with SWITCHES and the named indices, and the first twenty are also the
// element order of the array form. A new key therefore goes at the end, with its entry in
// SWITCHES.
constexpr std::array<std::string_view, KEY_COUNT> KEYS = {
    "start_position", "width", "height", "on_top", "transparent", "allow_zkill",
    "allow_local_db", "sound_alerts", "multi_threaded", "show_ignored", "use_ticker_names",
    "column_state", "column_efficiency", "column_kills", "column_losses", "column_ships",
    "column_gang", "column_seen", "column_corp", "column_alliance", "arrivals_first", "show_local_strip",
    "column_faction", "watch_clipboard", "alert_on", "watch_intel", "chat_logs_dir", "intel_channels",
    "intel_alert_jumps", "show_intel", "show_map", "map_jumps"};
enum : int {
    START_POSITION = 0, WIDTH = 1, HEIGHT = 2,
    ALERT_ON = 24, CHAT_LOGS_DIR = 26, INTEL_CHANNELS = 27, INTEL_ALERT_JUMPS = 28, MAP_JUMPS = 31
};
static_assert(KEYS[START_POSITION] == "start_position" && KEYS[WIDTH] == "width" && KEYS[HEIGHT] == "height" &&
              KEYS[ALERT_ON] == "alert_on" && KEYS[CHAT_LOGS_DIR] == "chat_logs_dir" &&
              KEYS[INTEL_CHANNELS] == "intel_channels" && KEYS[INTEL_ALERT_JUMPS] == "intel_alert_jumps" &&
              KEYS[MAP_JUMPS] == "map_jumps");
// Must follow the order of KEYS entry by entry. A nullptr marks an index that has its own case in
// read_field and write_field; reaching the default branch with one would dereference a null member
// pointer.
constexpr std::array<bool Configuration::*, KEY_COUNT> SWITCHES = {
    nullptr, nullptr, nullptr,
    &Configuration::on_top, &Configuration::transparent, &Configuration::allow_zkill,
    &Configuration::allow_local_db, &Configuration::sound_alerts, &Configuration::multi_threaded,
    &Configuration::show_ignored, &Configuration::use_ticker_names, &Configuration::column_state,
    &Configuration::column_efficiency, &Configuration::column_kills, &Configuration::column_losses,
    &Configuration::column_ships, &Configuration::column_gang, &Configuration::column_seen,
    &Configuration::column_corp, &Configuration::column_alliance, &Configuration::arrivals_first,
    &Configuration::show_local_strip, &Configuration::column_faction, &Configuration::watch_clipboard,
    nullptr, &Configuration::watch_intel, nullptr, nullptr, nullptr, &Configuration::show_intel,
    &Configuration::show_map, nullptr};
// Position equals the numeric value of AlertOn, since the lookups cast between the two in both
// directions.
constexpr std::array<std::string_view, 3> ALERT_ON_NAMES = {"off", "hostile", "not_blue"};
// Every original key but start_position must be present.
constexpr uint64_t REQUIRED = ((uint64_t{1} << ORIGINAL_KEY_COUNT) - 1) & ~uint64_t{1};

// 65535 passes and 65536 fails the reader instead of being cut to 0. The 0 returned on failure may
// be stored by the caller, but finish() then rejects the record.
uint16_t read_u16(json::Reader& r) {
    const auto n = r.u64();
    if (!n || *n > 0xFFFF) {
        r.fail();
        return 0;
    }
    return static_cast<uint16_t>(*n);
}

void read_position(json::Reader& r, Configuration& c) {
    if (r.null_here()) {
        c.start_position.reset();
        return;
    }
    // An empty array ends without failing the reader, so a missing coordinate has to be failed
    // explicitly.
    if (!r.begin_array() || !r.next_element()) return r.fail();
    const uint16_t x = read_u16(r);
    if (!r.next_element()) return r.fail();
    const uint16_t y = read_u16(r);
    // Also closes the array when there are exactly two elements, which the enclosing object or
    // array needs before it can go on.
    if (r.next_element()) return r.fail();  // a third element
    c.start_position = std::pair{x, y};
}

void read_channels(json::Reader& r, Configuration& c) {
    // Names from the file replace the list already in the record instead of being added to it.
    c.intel_channels.clear();
    if (!r.begin_array()) return;
    while (r.next_element()) {
        auto name = r.string();
        if (!name) return;
        c.intel_channels.push_back(std::move(*name));
    }
}

void read_field(json::Reader& r, Configuration& c, int index) {
    switch (index) {
        case START_POSITION: read_position(r, c); break;
        case WIDTH: c.width = read_u16(r); break;
        case HEIGHT: c.height = read_u16(r); break;
        case ALERT_ON: {
            const auto name = r.string();
            // The match is exact, so an unknown word such as "Hostile" rejects the whole text and
            // does not fall back to a default.
            const auto value = name ? alert_on_from_stored(*name) : std::nullopt;
            if (value) c.alert_on = *value;
            else r.fail();
            break;
        }
        case CHAT_LOGS_DIR:
            if (auto dir = r.string()) c.chat_logs_dir = std::move(*dir);
            break;
        case INTEL_CHANNELS: read_channels(r, c); break;
        case INTEL_ALERT_JUMPS: c.intel_alert_jumps = read_u16(r); break;
        case MAP_JUMPS: c.map_jumps = read_u16(r); break;
        default:
            if (auto b = r.boolean()) c.*SWITCHES[static_cast<size_t>(index)] = *b;
    }
}

// Mirrors read_field: a key with its own case there needs one here, writing the same JSON kind, or
// the saved text would not load again.
void write_field(json::Writer& w, const Configuration& c, int index) {
    switch (index) {
        case START_POSITION:
            if (c.start_position) {
                w.begin_array();
                w.u64(c.start_position->first);
                w.u64(c.start_position->second);
                w.end_array();
            } else {
                // An unset position is written as null, which read_position turns back into unset.
                w.null();
            }
            break;
        case WIDTH: w.u64(c.width); break;
        case HEIGHT: w.u64(c.height); break;
        case ALERT_ON: w.string(stored_name(c.alert_on)); break;
        case CHAT_LOGS_DIR: w.string(c.chat_logs_dir); break;
        case INTEL_CHANNELS:
            w.begin_array();
            for (const std::string& name : c.intel_channels) w.string(name);
            w.end_array();
            break;
        case INTEL_ALERT_JUMPS: w.u64(c.intel_alert_jumps); break;
        case MAP_JUMPS: w.u64(c.map_jumps); break;
        default: w.boolean(c.*SWITCHES[static_cast<size_t>(index)]);
    }
}

void read_object_form(json::Reader& r, Configuration& c) {
    json::KeyTracker seen;
    std::string_view key;
    int hint = 0;
    // The result can be ignored: after a failure next_member returns false and the loop never
    // runs.
    r.begin_object();
    while (r.next_member(key)) {
        const int index = json::find_key(key, KEYS.data(), KEY_COUNT, hint);
        if (index < 0) {
            // Unknown keys are tolerated once each, and their values are still checked while being
            // skipped.
            if (!seen.mark_unknown(key)) return r.fail();
            r.skip_value();
            continue;
        }
        if (!seen.mark(static_cast<unsigned>(index))) return r.fail();
        read_field(r, c, index);
        // The next key is tried at the following position first: after "width" (1), "height"
        // matches at 2 without a search.
        hint = index + 1;
    }
    // REQUIRED has bits 1 to 19 set, 0xFFFFE.
    if (!seen.has_all(REQUIRED)) r.fail();
}

// Elements carry no names, so position alone picks the field. All twenty must be there, including
// start_position, which the object form may omit.
void read_array_form(json::Reader& r, Configuration& c) {
    r.begin_array();
    for (int index = 0; index < ORIGINAL_KEY_COUNT; ++index) {
        if (!r.next_element()) return r.fail();
        read_field(r, c, index);
    }
    if (r.next_element()) r.fail();
}

}  // namespace

std::string_view stored_name(AlertOn alert_on) { return ALERT_ON_NAMES[static_cast<size_t>(alert_on)]; }

std::optional<AlertOn> alert_on_from_stored(std::string_view name) {
    for (size_t i = 0; i < ALERT_ON_NAMES.size(); ++i)
        if (ALERT_ON_NAMES[i] == name) return static_cast<AlertOn>(i);
    return std::nullopt;
}

std::optional<Configuration> parse_configuration(std::string_view text) {
    json::Reader r(text);
    Configuration c;
    c.column_faction = false;  // a file from before the Faction column keeps its columns as they were
    // Anything else, even empty text or a bare number, goes to the object reader and fails there.
    if (r.peek() == '[') {
        read_array_form(r, c);
    } else {
        read_object_form(r, c);
    }
    if (!r.finish()) return std::nullopt;
    return c;
}

// Writes all 32 keys, so a configuration read from the array form is saved as an object.
std::string configuration_text(const Configuration& c) {
    std::string out;
    json::Writer w(out, json::Writer::Style::Pretty);
    w.begin_object();
    for (int i = 0; i < KEY_COUNT; ++i) {
        w.key(KEYS[static_cast<size_t>(i)]);
        write_field(w, c, i);
    }
    w.end_object();
    return out;
}

Result<Configuration, std::string> load_configuration(const std::filesystem::path& dir) {
    if (auto parsed = read_or_keep(dir / CONFIG_FILE, parse_configuration)) return *parsed;
    Configuration defaults = default_configuration();
    auto saved = save_configuration(dir, defaults);
    // An unreadable file alone is no error; only failing to write the defaults is.
    if (!saved) return Err{saved.error()};
    return defaults;
}

Status<std::string> save_configuration(const std::filesystem::path& dir, const Configuration& config) {
    return write_file_atomically(dir / CONFIG_FILE, configuration_text(config));
}

}  // namespace vigilor
