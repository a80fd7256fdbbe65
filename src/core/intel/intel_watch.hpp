#pragma once
// What the chat logs tell: where each of the player's characters is (from their Local logs),
// who is logged off, and the reports of the intel channels, each placed on the map with its
// distance in jumps from the nearest character in known space. Plain values, fed by the frame
// thread with the messages the log reader delivered; the lookups of the reported pilots and
// the alerts are the board's.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/intel/chat_message.hpp"
#include "core/intel/location.hpp"
#include "core/intel/report.hpp"
#include "core/intel/ship_types.hpp"
#include "core/intel/star_map.hpp"

namespace vigilor {

using GameClock = std::chrono::system_clock;  // the logs' time is UTC, as the game writes it

// The same report read again within this long (from another character's copy of the channel,
// or repeated by someone) is the one report.
inline constexpr std::chrono::seconds REPEAT_WINDOW{10};
// Reports are kept this long, and at most this many.
inline constexpr std::chrono::minutes REPORTS_KEPT_FOR{60};
inline constexpr std::size_t REPORTS_KEPT = 200;
// A line read this long after its time stamp was read again (a log replaced or cut, read from
// its start): it still places the characters but sets off no alert.
inline constexpr std::chrono::minutes READ_LATE_AFTER{2};
// The game's daily downtime, 11:00 UTC, logs every character off.
inline constexpr std::chrono::hours DOWNTIME_HOUR{11};

// The latest downtime at or before `now`.
GameClock::time_point last_downtime(GameClock::time_point now);

// Which channels are read for intel: the named ones (in any case), or, when none is named,
// every channel whose name holds "intel" in any case. Local never is.
bool is_intel_channel(std::string_view channel_name, const std::vector<std::string>& named);

struct CharacterPlace {
    std::string name;               // the listener of its logs
    std::uint64_t character_id = 0;  // 0 for very old clients' logs
    SystemId system = 0;            // 0 in a wormhole system the map does not know
    std::string system_name;        // the map's name, else as its Local wrote it ("J123456")
    bool wormhole_space = false;    // in a system without gates: no jumps are counted from it
    GameClock::time_point since;    // the newest line that placed it there
    GameClock::time_point moved_at;  // the line of its latest move or login
    GameClock::time_point log_started;  // when its newest Local log began
    GameClock::time_point last_heard;   // the newest line of its Local logs
    std::uint64_t moves = 0;        // moves and logins read while the program ran
    // Its newest Local log began before the last downtime and nothing was written since: it is
    // placed nowhere. As of the watch's latest time.
    bool logged_off = false;

    // Jumps are counted from it: logged in, in a system with gates.
    bool measured() const { return !logged_off && !wormhole_space && system != 0; }
};

// How far a system is from the player: the fewest jumps from any character's system.
struct Distance {
    int jumps = 0;
    SystemId from = 0;  // the character's system it is counted from
    friend bool operator==(const Distance&, const Distance&) = default;
};

struct IntelEntry {
    std::uint64_t serial = 0;     // 1, 2, ... in the order read
    GameClock::time_point time;   // when it was written (game time)
    ReportKind kind = ReportKind::Sighting;  // Sighting or Clear
    SystemId system = 0;
    std::optional<SystemId> gate;
    std::string channel;
    std::string reporter;
    std::string text;
    std::vector<std::string> pilot_candidates;  // word groups that may name pilots
    bool before_start = false;     // written before the program started
    bool by_own_character = false;  // the reporter is one of the player's characters
    bool read_late = false;        // read more than READ_LATE_AFTER after it was written
    std::optional<Distance> distance;  // now; none while no character's system is known
    std::optional<Distance> distance_when_read;  // when it was read: what its alert goes by
};

// What one batch of messages changed.
struct IntelNews {
    std::vector<std::uint64_t> reports;  // serials of the new entries, in order
    bool places_changed = false;  // a character's system or presence was learned or changed
};

class IntelWatch {
public:
    // Files the messages (in the order read, at `now`): Local logs' location changes, and
    // the reports of the intel channels `channels` names (see is_intel_channel), one entry per
    // part of a message that names a system (word groups that are `ships` are no pilots). The
    // game's own lines are never reports. A repeated report (same system, kind and text within
    // REPEAT_WINDOW) is not filed again. Each report is measured from where the characters
    // were when it came, whatever moves follow it in the batch.
    IntelNews take(const std::vector<ChatMessage>& messages, const StarMap& map,
                   const std::vector<std::string>& channels, GameClock::time_point now,
                   const ShipTypeNames* ships = nullptr);

    // Who is logged off at `now` (a downtime may have passed since the last call); true when
    // that changed for a character, and the distances were measured again.
    bool pass_time(GameClock::time_point now, const StarMap& map);
    // Drops reports older than REPORTS_KEPT_FOR before `now`.
    void expire(GameClock::time_point now);

    // Newest first.
    const std::deque<IntelEntry>& entries() const { return entries_; }
    const IntelEntry* find(std::uint64_t serial) const;
    // In the order first seen, the logged off too.
    const std::vector<CharacterPlace>& places() const { return places_; }
    // The place of the character of that name (in any ASCII case); null when not placed.
    const CharacterPlace* place_of(std::string_view name) const;
    // The fewest jumps from any measured character's system (CharacterPlace::measured) to
    // `system`; none when no character's system is known or none reaches it.
    std::optional<Distance> distance_to(SystemId system) const;
    // Whether `name` is one of the player's characters (the listener of any log read).
    bool is_own_character(std::string_view name) const;

private:
    void hear(const ChatMessage& message);  // a line of a Local log: its character is logged in
    void place(const ChatMessage& message, const LocalSystem& to, const StarMap& map, IntelNews& news);
    void file(const ChatMessage& message, IntelReport read, IntelNews& news);
    bool repeated(const IntelEntry& entry) const;
    void measure(const StarMap& map);  // the distances again, after a place changed

    std::vector<CharacterPlace> places_;
    std::deque<IntelEntry> entries_;
    std::set<std::string> own_;  // folded names
    std::unordered_map<SystemId, Distance> distances_;  // every system a character can reach
    std::uint64_t next_serial_ = 1;
    GameClock::time_point now_;  // the latest time given
};

}  // namespace vigilor
