#pragma once
// The board's side of the intel: the messages of the chat logs filed into the intel watch,
// the reported pilots confirmed through ESI and looked up like pasted ones, the alerts for
// sightings close to the player, and the paste of a Local one of the player's characters
// entered read as a new Local.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/intel/chat_message.hpp"
#include "core/intel/intel_watch.hpp"
#include "core/intel/ship_types.hpp"
#include "core/intel/star_map.hpp"
#include "core/lookup/character_names.hpp"
#include "core/lookup/lookup_services.hpp"
#include "core/records/locked.hpp"
#include "core/records/pilot.hpp"
#include "core/view/intel_alert.hpp"

namespace vigilor {

struct ThreatBoard;
struct LookupServices;

// The characters ESI confirmed among a report's word groups.
struct ReportCharacters {
    std::uint64_t serial = 0;
    std::vector<NamedCharacter> characters;
};

// At most this many intel alerts wait; a newer one pushes the oldest out.
inline constexpr std::size_t INTEL_ALERTS_WAITING = 16;

struct IntelBoard {
    // The star map of known space the chat logs are read against (the program's embedded one,
    // handed over once the intel or the map window is switched on); none: the intel is not read.
    std::shared_ptr<const StarMap> map;
    // The ship types' names: a report's word group that names a ship is no pilot. None: every
    // word group may be one.
    std::shared_ptr<const ShipTypeNames> ships;
    IntelWatch watch;
    // The characters each report names, in the store, by the report's serial.
    std::map<std::uint64_t, std::vector<PilotHandle>> pilots;
    std::vector<PendingIntelAlert> alerts;  // in the order the reports came, INTEL_ALERTS_WAITING at most
    // Set by the lookups of the pilots met in intel and not on the board (the table's flag,
    // ThreatBoard::pilots_changed, is for those on it). Nothing needs to wait for it: the intel
    // list and the map read their pilots every frame.
    ChangedFlag pilots_looked_up = std::make_shared<std::atomic<bool>>(false);
    // The names requests' answers, written by their jobs, taken by the frame.
    Shared<std::vector<ReportCharacters>> answers = make_shared_locked<std::vector<ReportCharacters>>();
    // The moves of each of the player's characters (CharacterPlace::moves) as of the last
    // paste that held it, by name.
    std::map<std::string, std::uint64_t> pasted_moves;
    // Called by a names job when its answer is in, so that a frame takes it soon.
    std::function<void()> wake;
};

// Files the messages the chat logs delivered (in order, at `now`): where the characters are,
// the new reports, a names request for each report that may name pilots, an alert waiting for
// each report that wants one; then the names answers that came in: the characters go into the
// store (new ones created, not seen until pasted) and are looked up like a paste's pilots.
// Reports older than an hour go; who is logged off is decided again. The table is marked
// changed only when a confirmed pilot is on the board.
void take_intel(ThreatBoard& board, const std::vector<ChatMessage>& messages, const LookupServices& services,
                GameClock::time_point now);

// The notifications of the intel alerts now due, in order; alerts without one, and those due
// for longer than INTEL_ALERT_OVERDUE, are dropped.
std::vector<AlertMessage> take_due_intel_alerts(ThreatBoard& board, AlertClock::time_point now);

// For a paste just accepted as the board (`pasted`): when it holds one of the player's
// characters that moved (or logged in) since its last paste, it is a new Local, and the
// system of the one that moved last is returned. The moves of every character of the
// player's in it are noted. None when it holds none of them or none moved: another
// character's moves never make a new Local.
std::optional<std::string> pasted_new_local(IntelBoard& intel, const PilotMap& pasted);

}  // namespace vigilor
