#pragma once
// The words the report reader knows by heart: intel jargon, chat, counts and the systems whose
// names are ordinary words. Every function takes a word folded to lower case.
#include <string_view>

namespace vigilor::report_words {

// Jargon that sits in a report beside its system without changing where it is: "clr", "nv",
// "gate", "red", "camped", "in", "ago". Never a system nor a pilot.
bool is_intel_word(std::string_view folded);
// Chat around the reports: "the", "me", "msg", "xup", "lol", "o7". Never a system nor a pilot.
bool is_chat_word(std::string_view folded);
// "clr", "clear", "cleared", "clearing".
bool is_clear_word(std::string_view folded);
// "stat", "status": the report asks.
bool is_question_word(std::string_view folded);
// "gate", "gates".
bool is_gate_word(std::string_view folded);
// "to", "towards", "->", ">": the system after it is where the hostiles go.
bool is_direction_word(std::string_view folded);

// Numbers as intel slang writes them: counts ("+5", "x3", "3x", "10"), ranges ("1-2", "5-6"),
// jumps, minutes, thousands, hours ("3j", "5m", "1k", "2h", "10min"), odds ("5v5"), order
// ("2nd"). Never a system, even where one begins so.
bool is_count(std::string_view folded);

// Systems named by ordinary words ("Exit", "Pain", "Half", "Dead End"), folded: they count as
// a system only where the message names no other and little else.
bool is_ordinary_word_system(std::string_view folded);

}  // namespace vigilor::report_words
