#pragma once
// The user's settings, kept in "threat.conf" in the data directory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace vigilor {

// Which arrived pilots an alert is about: none; those to whom a Terrible or Bad standing
// applies; those to whom no Good or Excellent standing applies.
enum class AlertOn : uint8_t { Off = 0, Hostile = 1, NotBlue = 2 };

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
    // The Faction column: shown in a new file, hidden when an older file lacks the key.
    bool column_faction = true;
    // Every new text on the X clipboard goes through recognition like a paste. Off unless
    // the user turns it on: every text copied anywhere would be read.
    bool watch_clipboard = false;
    AlertOn alert_on = AlertOn::Hostile;  // who, among a paste's arrivals, sets off an alert
    // The game's chat logs are read for the intel channels. Off unless the user turns it on.
    bool watch_intel = false;
    std::string chat_logs_dir;  // the game's chat log folder; empty: found automatically
    // The channels read for intel, in the user's order; empty: every channel whose name
    // contains "intel".
    std::vector<std::string> intel_channels;
    uint16_t intel_alert_jumps = 5;  // intel this many jumps away or nearer alerts; 0: own system only
    bool show_intel = true;          // the intel list panel is shown
    bool show_map = false;           // the map window is open
    // How many jumps around the centre the map shows; read as 1 to MAP_JUMPS_MAX.
    uint16_t map_jumps = 5;

    bool operator==(const Configuration&) const = default;
};

inline constexpr std::string_view CONFIG_FILE = "threat.conf";
inline constexpr uint16_t MAP_JUMPS_MAX = 10;

inline Configuration default_configuration() { return Configuration{}; }

}  // namespace vigilor
