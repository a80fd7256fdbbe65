#pragma once
// A message of an intel channel read against the star map, as its writer means it: the systems
// it names, whether each is reported with hostiles, called clear or asked about, the ship types
// written, and the word groups that may be pilots' names (the names-to-ids request confirms
// them).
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
    Question,  // "status?", "stat", "clr?", "JP4 ?"
};

// One part of a message: one system and the words around it.
struct IntelReport {
    // Where the part places the hostiles.
    std::optional<SystemId> system;
    // "X gate": the gate toward X. When the message names no other system, `system` is X too.
    std::optional<SystemId> gate;
    ReportKind kind = ReportKind::Nothing;
    // The word groups left that fit a character's name, in order, each once.
    std::vector<std::string> pilot_candidates;
    // The ship type names written in the part, as written, in order, each once.
    std::vector<std::string> ships;
    // When the part's system is an abbreviation several systems share ("MO-"): those systems,
    // for the caller to pick the nearest of or to leave out; `system` is then empty.
    std::vector<SystemId> ambiguous;
};

// How a message is read:
// - Words are what lies between spaces; linked items are pasted two spaces apart, so a double
//   space, a tab, a link or a word ending in , . ; : ! | ends a group of words, and single
//   spaces join the words of one group. A trailing '*' (copied links) and brackets around a
//   word are dropped; a trailing '?' makes the word ask.
// - Systems, strongest first:
//   1. a name written out in any case, of one word or several ("1DQ1-A", "Jita", "Old Man
//      Star", "Dead End");
//   2. the beginning of a null-sec name that exactly one system has: 3 characters or more, or
//      2 with a digit, as typed or else without the dash and with '0' for 'O' ("JP4", "jp4aa",
//      "0-MC", "8t"). A name written out in full outranks such an abbreviation in its own word
//      group ("jp4 1DQ1-A" is 1DQ1-A), gates and where hostiles head aside ("JP4 gate",
//      "1DQ1-A > JP4");
//   3. such an abbreviation several systems share ("MO-", "1d"): only when nothing above names
//      a system; its systems go to `ambiguous`;
//   4. names that are ordinary words or ships' names ("Exit", "Pain", "Naga", "Dead End");
//   5. 3 or 4 letters beginning exactly one null-sec name as typed ("hed", "nol"); never read
//      loosely ("bro" is no B-ROFP), and never a chat word ("msg", "day", "son").
//   Ranks 4 and 5 count only where nothing above names a system, gates included, and only when
//   the rest of their word group is intel jargon, counts, ship types or other systems ("Exit
//   clr", "+3 naga"; not "the cat is in my van").
//   Never systems: counts, ranges and slang ("+5", "x3", "1-2", "3j", "5m", "1k", "2h",
//   "10"), intel jargon and chat words (is_intel_stop_word: "the", "msg", "xup", "o7", ...).
// - "X gate" / "on X gate" names the gate toward X in the part it stands in, not a part of
//   its own; a message naming only gates is read at them.
// - Parts: each system named (gates aside) begins a part. A word group holding systems goes
//   with them, the words before its first system to that first one; a group without one goes
//   with the part before it, or with the message's first part when none came before. So pilots
//   written next to a system go with it: "1DQ1-A  Arden Voss  D-W7F0  Kel Marrow" places Arden
//   Voss in 1DQ1-A and Kel Marrow in D-W7F0; "Arden Voss  D-W7F0" places him in D-W7F0.
// - A system named twice is one part ("1DQ1-A  Arden Voss  1DQ1-A  Kel Marrow"); its kind the
//   weightier: a sighting outweighs a question, a question a clear.
// - A part asks (Question) when one of its words ends in '?' or is "stat"/"status"; otherwise
//   it is Clear when it says "clr", "clear", "cleared" or "clearing", a Sighting otherwise.
// - Pilots: runs of one to three words left over, of names' characters (letters, digits, '-',
//   '\''), 3 to 37 characters, never a ship type name (`ships`, when given: ships are found
//   first, of up to three words, anywhere in a group) nor a lone ordinary-word system name.
// A message naming no system is one report of kind Nothing, with the pilots and ships it
// names; otherwise one report a part, in the order the systems are written, each with a system
// or `ambiguous` candidates.
std::vector<IntelReport> read_reports(std::string_view text, const StarMap& map, const ShipTypeNames* ships = nullptr);

// True for the words that are never a system nor a pilot: intel jargon ("gate", "clr", "nv")
// and chat ("the", "msg", "o7").
bool is_intel_stop_word(std::string_view word);

}  // namespace vigilor
