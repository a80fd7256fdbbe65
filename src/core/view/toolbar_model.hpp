#pragma once
// The toolbar's texts and colours and the settings its two popups switch.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "core/paste/arrivals.hpp"
#include "core/records/colour.hpp"
#include "core/records/configuration.hpp"

namespace vigilor {

inline constexpr std::string_view ABOUT_BUTTON = "\u2139  About";
inline constexpr std::string_view COLUMNS_BUTTON = "\u2630 Cols";
inline constexpr std::string_view CONFIG_BUTTON = "\U0001F6E0 Config";
inline constexpr std::string_view ON_TOP_BUTTON = "\U0001F4CC On-Top";
inline constexpr std::string_view CLEAR_BUTTON = "\u2796 Clear";
inline constexpr std::string_view MAP_BUTTON = "\U0001F5FA Map";
// The map window.
inline constexpr std::string_view MAP_TITLE = "\U0001F5FA Map";
inline constexpr std::string_view MAP_FOLLOW_BUTTON = "\u2316 Follow ";
// The map's distance slider: the systems shown are those within so many jumps of the centre.
inline constexpr std::string_view MAP_JUMPS_FORMAT = "within %d jumps";
inline constexpr std::string_view MAP_NEEDS_INTEL =
    "The map follows your characters from the game's chat logs: tick \"Read intel channels\" in "
    "\U0001F6E0 Config.";
inline constexpr std::string_view COLUMNS_TITLE = " \t \u2630 Columns";
inline constexpr std::string_view CONFIG_TITLE = " \t \U0001F6E0 Configuration";
inline constexpr std::string_view UPDATES_BUTTON = "\U0001F504 Check for updates";
inline constexpr std::string_view DATA_DIR_BUTTON = "\U0001F4C2 Open DataDir";
inline constexpr std::string_view FORCE_SAVE_BUTTON = "\U0001F4BE Force Save";
// The configuration popup's clipboard and alert section.
inline constexpr std::string_view WATCH_CLIPBOARD_SWITCH = "Watch the clipboard";
inline constexpr std::string_view ALERT_SOUND_SWITCH = "Alert sound";
inline constexpr std::string_view ALERT_ON_LABEL = "Alert when arriving:";
struct AlertChoice {
    std::string_view label;
    AlertOn value;
};
inline constexpr std::array<AlertChoice, 3> ALERT_CHOICES = {{
    {"off", AlertOn::Off}, {"hostile", AlertOn::Hostile}, {"not blue", AlertOn::NotBlue}}};
// The clipboard switch's tooltip while it works (its tooltip otherwise says why it cannot).
inline constexpr std::string_view WATCH_CLIPBOARD_TIP =
    "\tRead every text copied anywhere (in the game: Ctrl+A, Ctrl+C in Local)\t\n"
    "\tas if it were pasted here. Only a Local of two names or more, or a chat\t\n"
    "\tline with a pilot's link, is taken: anything else, a single line above\t\n"
    "\tall (a password, a code), is left alone and never sent anywhere.\t";

// The configuration popup's intel section.
inline constexpr std::string_view WATCH_INTEL_SWITCH = "Read intel channels";
inline constexpr std::string_view WATCH_INTEL_TIP =
    "\tRead the game's chat logs: where your characters are (from Local) and the\t\n"
    "\treports of your intel channels, with an alert for hostiles close by.\t\n"
    "\tThe game writes them only with its \"Log chat to file\" setting on.\t";
inline constexpr std::string_view SHOW_INTEL_SWITCH = "Show the intel list";
inline constexpr std::string_view INTEL_JUMPS_LABEL = "Alert within";
inline constexpr std::string_view INTEL_JUMPS_FORMAT = "%d jumps";
inline constexpr std::string_view CHAT_LOGS_LABEL = "Chat logs folder";
inline constexpr std::string_view CHAT_LOGS_HINT = "found by itself";
inline constexpr std::string_view INTEL_CHANNELS_LABEL = "Intel channels";
inline constexpr std::string_view INTEL_CHANNELS_HINT = "every channel named *intel*";
inline constexpr int INTEL_JUMPS_MAX = 20;  // the slider's end; the file may hold more

// "delve.intel, querious.intel" → {"delve.intel", "querious.intel"}: split at commas, spaces
// around each name dropped, empty names left out.
std::vector<std::string> split_channel_names(std::string_view text);
std::string join_channel_names(const std::vector<std::string>& names);

// The empty table's help: how to fill it, with the clipboard watched or not.
std::vector<std::string_view> empty_table_help(bool watching);

struct ToolbarLabel {
    std::string text;
    Colour colour;
    bool operator==(const ToolbarLabel&) const = default;
};

// What the toolbar counts: the table's pilots, those of them hidden as ignored, the pilots
// known to the store, the standings, and while the strip's filter is on, how many of the
// table's pilots it shows.
struct TableCounts {
    std::size_t rendered = 0;
    uint64_t ignored = 0;
    std::size_t known = 0;
    std::size_t standings = 0;
    std::optional<std::size_t> shown;
};

// The four counts: rendered ("12 of 240 shown" while filtered), ignored, known, standings.
std::array<ToolbarLabel, 4> toolbar_counts(const TableCounts& counts);

// After a paste compared with the one before it: "▲ N arrived" and "▼ M left"; none after
// the first paste of a run or after "➖ Clear".
std::optional<std::array<ToolbarLabel, 2>> arrival_counts(const PasteMemory& memory);
// The departures tooltip: its heading, then one line per pilot who left, in name order and in
// the pilot's danger colour (each pilot read under its own lock, one at a time).
inline constexpr std::string_view DEPARTURES_HEADING = "\tLeft since the last paste\t";
std::vector<ToolbarLabel> departure_lines(const PasteMemory& memory);

// A check box of the column menu or the configuration popup, bound to one setting.
struct SettingSwitch {
    std::string_view label;
    bool Configuration::*setting;
};
const std::array<SettingSwitch, 10>& column_switches();
const std::array<SettingSwitch, 6>& config_switches();

// Flips on_top and returns the window level to ask for (true: always on top).
bool flip_on_top(Configuration& config);

// The About window's text, shown verbatim.
inline constexpr std::string_view ABOUT_TEXT =
    "Copy/Paste Local pilot list, or, a chat entry, into the application (ctrl+c, ctrl+v) to "
    "fetch pilot information for quick threat assesments.\n\nDonate to the project? Isk in-game "
    "to character tessaron";

}  // namespace vigilor
