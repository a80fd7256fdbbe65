#pragma once
// What the board remembers about saving: the files whose latest save failed, and when the
// next automatic save is due.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/records/configuration.hpp"
#include "core/records/result.hpp"
#include "core/records/standings.hpp"

namespace vigilor {

// Files whose latest save failed, by file name, with the system's error text. The toolbar
// shows a mark while it is not empty.
using SaveFailures = std::map<std::string, std::string, std::less<>>;

// Records one save's outcome. A failure prints one diagnostic line naming the file and the
// error ("could not save pilots.json: Permission denied") when that file was not already
// failing with the same error, so that a save retried every few seconds does not repeat it;
// a success clears the file's entry.
void note_save(SaveFailures& failures, std::string_view file, const Status<std::string>& result);

// The toolbar's mark while a save is failing, and its tooltip: one line per failing file.
inline constexpr std::string_view SAVE_FAILED_MARK = "\U0001F4BE not saved";
std::string save_failures_text(const SaveFailures& failures);

using SaveClock = std::chrono::steady_clock;

// A standing, an ignore or a setting reaches its file this long after the change; changes
// within that time go out together.
inline constexpr std::chrono::seconds SETTINGS_SAVE_DELAY{3};
// While lookups run, the pilots and the three caches are saved this often.
inline constexpr std::chrono::seconds PILOTS_SAVE_INTERVAL{60};

struct AutoSave {
    // What "threat.conf" and "standings.json" hold as far as this run knows: what was loaded,
    // then what was last saved.
    std::optional<Configuration> saved_configuration;
    std::optional<Standings> saved_standings;
    // The latest snapshot handed to the background writer, with its ticket, until its outcome
    // is known: what the file will hold unless that write fails.
    std::optional<std::pair<std::uint64_t, Configuration>> configuration_writing;
    std::optional<std::pair<std::uint64_t, Standings>> standings_writing;
    std::optional<SaveClock::time_point> settings_due;  // a change waits for its save
    std::optional<SaveClock::time_point> next_pilots_save;
    bool lookups_seen = false;  // lookups ran since the pilots were last saved
};

}  // namespace vigilor
