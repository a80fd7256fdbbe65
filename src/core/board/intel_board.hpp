#pragma once
// The board's side of the intel: the messages of the chat logs filed into the intel watch,
// the reported pilots confirmed through ESI and looked up like pasted ones, the alerts for
// sightings close to the player, and the next paste after a jump read as a new Local.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/intel/chat_message.hpp"
#include "core/intel/intel_watch.hpp"
#include "core/intel/star_map.hpp"
#include "core/lookup/character_names.hpp"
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

struct IntelBoard {
    std::shared_ptr<const StarMap> map;  // none: the intel is not read
    IntelWatch watch;
    // The characters each report names, in the store, by the report's serial.
    std::map<std::uint64_t, std::vector<PilotHandle>> pilots;
    std::vector<PendingIntelAlert> alerts;  // in the order the reports came
    // The names requests' answers, written by their jobs, taken by the frame.
    Shared<std::vector<ReportCharacters>> answers = make_shared_locked<std::vector<ReportCharacters>>();
    // A character moved (or logged in) since the last paste: the next paste is a new Local.
    std::optional<SystemId> moved_to;
    // Called by a names job when its answer is in, so that a frame takes it soon.
    std::function<void()> wake;
};

// Files the messages the chat logs delivered (in order): where the characters are, the new
// reports, a names request for each report that may name pilots, an alert waiting for each
// report close enough; then the names answers that came in: the characters go into the store
// (new ones created) and are looked up like a paste's pilots. Reports older than an hour go.
void take_intel(ThreatBoard& board, const std::vector<ChatMessage>& messages, const LookupServices& services,
                GameClock::time_point now);

// The notifications of the intel alerts now due, in order; alerts without one are dropped.
std::vector<AlertMessage> take_due_intel_alerts(ThreatBoard& board, AlertClock::time_point now);

}  // namespace vigilor
