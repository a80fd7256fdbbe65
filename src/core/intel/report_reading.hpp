#pragma once
// The report reader's inner workings, shared by its files: a message split into words and word
// groups (report_split.cpp), the systems marked in them (report.cpp), and a part's words read
// into a report (report_parts.cpp).
#include <string>
#include <string_view>
#include <vector>

#include "core/intel/report.hpp"

namespace vigilor::report_reading {

enum class Role {
    Other,   // may be part of a pilot's name
    Stop,    // jargon or chat
    Count,   // "+5", "1-2", "3j"
    Ship,    // a ship type's name (its first word; the others are Skip)
    System,  // names a system (its first word; the others are Skip)
    Skip,    // the further words of a name of several words
    Mark,    // punctuation, or what looked like a system and was outranked
};

// How firmly a word names a system, strongest first (see report.hpp).
enum class Tier { Full, Abbreviation, Ambiguous, Ordinary, Letters };

struct Word {
    std::string text;  // without the dropped punctuation
    std::string folded;
    bool asks = false;  // ended in '?'
    Role role = Role::Other;
    std::size_t span = 1;  // words of a name of several words
    // As a system:
    Tier tier = Tier::Full;
    SystemId system = 0;
    std::vector<SystemId> candidates;  // Tier::Ambiguous
    bool ship = false;                 // also a ship type's name ("Naga")
    bool gate = false;                 // "X gate"
};

using Group = std::vector<Word>;

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_alnum(char c) { return is_digit(c) || is_letter(c); }

// Word groups: linked items are pasted two spaces apart, so a double space, a tab, a link or a
// word ending in , . ; : ! | ends a group; single spaces join the words of one group.
std::vector<Group> split_message(std::string_view text);
// The texts of n words from `from`, single spaces between.
std::string joined(const Group& group, std::size_t from, std::size_t n);

// A stretch of one group that belongs to one part.
struct Segment {
    const Group* group;
    std::size_t begin;
    std::size_t end;
};

// Pilots, ships, gate and kind from the part's words, `anchor` the word naming its system
// (nullptr: the message names none, the kind is Nothing); the system is the caller's.
void read_part(const std::vector<Segment>& segments, IntelReport& report, const Word* anchor);
// Adds a part, or merges it into the part naming the same system.
void add_part(std::vector<IntelReport>& reports, IntelReport part);

}  // namespace vigilor::report_reading
