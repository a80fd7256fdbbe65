#pragma once
// The user's settings, kept in "threat.conf" in the data directory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "result.hpp"

namespace vigilor {

// Which arrived pilots an alert is about: none; those to whom a Terrible or Bad standing
// applies; those to whom no Good or Excellent standing applies.
enum class AlertOn : uint8_t { Off = 0, Hostile = 1, NotBlue = 2 };

// The stored names of AlertOn: "off", "hostile", "not_blue".
std::string_view stored_name(AlertOn alert_on);
std::optional<AlertOn> alert_on_from_stored(std::string_view name);

struct Configuration {
    std::optional<std::pair<uint16_t, uint16_t>> start_position;
    uint16_t width = 720;
    uint16_t height = 200;
    bool on_top = true;
    bool transparent = true;
    bool allow_zkill = true;
    bool allow_local_db = true;
    bool sound_alerts = true;
    bool multi_threaded = true;
    bool show_ignored = false;
    bool use_ticker_names = true;
    bool column_state = true;
    bool column_efficiency = true;
    bool column_kills = true;
    bool column_losses = true;
    bool column_ships = true;
    bool column_gang = true;
    bool column_seen = true;
    bool column_corp = true;
    bool column_alliance = true;
    bool arrivals_first = false;  // pilots who arrived with the latest paste head the table
    bool show_local_strip = true;  // the strip of the Local's groups above the table
    // Every new text on the X clipboard goes through recognition like a paste. Off unless
    // the user turns it on: every text copied anywhere would be read.
    bool watch_clipboard = false;
    AlertOn alert_on = AlertOn::Hostile;  // who, among a paste's arrivals, sets off an alert

    bool operator==(const Configuration&) const = default;
};

inline constexpr std::string_view CONFIG_FILE = "threat.conf";

Configuration default_configuration();

// Parses the text of "threat.conf" (object form, or the 20-element array of the original keys); none when unreadable.
// Keys after the first twenty may be missing from the object form and then keep their defaults.
// alert_on holds a string, every other key after height a boolean.
std::optional<Configuration> parse_configuration(std::string_view text);
// The exact pretty text written to "threat.conf".
std::string configuration_text(const Configuration& config);

// Reads "threat.conf" from `dir`; when unreadable, writes the defaults and returns them,
// or fails with the text of that write's error.
Result<Configuration, std::string> load_configuration(const std::filesystem::path& dir);
Status<std::string> save_configuration(const std::filesystem::path& dir, const Configuration& config);

}  // namespace vigilor
