#pragma once
// One message of an intel channel read against the star map: which system it names, whether it
// reports hostiles, calls the system clear or asks about it, and the word groups that may be
// pilots' names (the names-to-ids request confirms them).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/intel/ship_types.hpp"
#include "core/intel/star_map.hpp"

namespace vigilor {

enum class ReportKind {
    Nothing,   // names no system: chatter
    Sighting,  // hostiles (or nothing more than a system) reported
    Clear,     // "clr", "clear"
    Question,  // "status?", "stat", "clr?", a lone "?"
};

struct IntelReport {
    // Where the report places the hostiles: the first system named that is not a gate's.
    std::optional<SystemId> system;
    // "X gate": the gate toward X. When the message names no other system, `system` is X too.
    std::optional<SystemId> gate;
    ReportKind kind = ReportKind::Nothing;
    // The word groups left that fit a character's name, in order, each once.
    std::vector<std::string> pilot_candidates;
    // When no system is named but an abbreviation several systems share is ("MO-"): those
    // systems, for the caller to pick the nearest of or to leave out. Empty otherwise.
    std::vector<SystemId> ambiguous;
};

// Systems are whole words naming a system in any case (a trailing '*' allowed; names of several
// words too), or the beginning of a null-sec name (3 characters or more, or 2 with a digit;
// "JP4", "jp4aa", "0-MC") that exactly one system has. An abbreviation of letters alone ("hed")
// counts only when nothing else in the message names a system, so that a pilot's first name
// does not move the report. Words on the stop list are never systems nor pilots.
IntelReport read_report(std::string_view text, const StarMap& map);

// A message read as its parts: "1DQ1-A clr  D-W7F0 +3" is a clear of 1DQ1-A and a sighting in
// D-W7F0. Word groups that are ship type names (`ships`, when given) are never pilots.
std::vector<IntelReport> read_reports(std::string_view text, const StarMap& map, const ShipTypeNames* ships = nullptr);

// True for the words that are never a system nor a pilot ("the", "gate", "clr", "nv", ...).
bool is_intel_stop_word(std::string_view word);

}  // namespace vigilor
