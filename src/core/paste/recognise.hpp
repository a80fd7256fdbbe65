#pragma once
// Recognition of pasted text: a Local member list (one name per line) or chat text with
// showinfo links. Both forms find or create each named pilot in the store, once the text is
// accepted.
#include <optional>
#include <string_view>

#include "core/records/pilot.hpp"
#include "core/paste/store_index.hpp"

namespace vigilor {

inline constexpr std::string_view NAME_PATTERN = "^[A-Za-z0-9'-]+( [A-Za-z0-9'-]+){0,2}$";
inline constexpr std::string_view LINK_PATTERN = "<url=showinfo:(\\d+)//(\\d+)>(.+?)</url>";

// The pilots named by `text`, by name, or none when the text is rejected. Reads the links when
// the link pattern matches anywhere in the text, the lines otherwise. A rejected text changes
// nothing; an accepted one adds the pilots new to the store and marks each known one seen,
// once per paste however often its name occurs. Text that is not valid UTF-8 is rejected with
// one line on standard output.
std::optional<PilotMap> recognise_paste(std::string_view text, PilotMap& store);
// Where a text comes from.
//  - Command: the paste command (Ctrl+V). The player chose to paste it: every text the rules
//    above accept is taken, and a rejected text's lines ("failed match on ...") are printed.
//  - Clipboard: read from the watched clipboard, so it may be anything copied anywhere (a
//    password, a two-factor code, a phrase). It is taken only when it is unmistakably a Local
//    or a chat line: two lines or more, every one a name, or at least one character link.
//    Anything else changes nothing, and nothing of it is printed.
enum class PasteSource { Command, Clipboard };

// The same, finding known pilots through `index` (brought up to date with `store` first).
std::optional<PilotMap> recognise_paste(std::string_view text, PilotMap& store, StoreIndex& index,
                                        PasteSource source = PasteSource::Command);

// One name per line; every line must hold a valid name and all names must differ.
// Prints "failed match on <line>" for each line that is not a name.
std::optional<PilotMap> recognise_lines(std::string_view text, PilotMap& store);

// Every showinfo link of a character type (1373 to 1386, 34574) names a pilot; links of
// other types (solar systems, corporations, alliances, stations, items) are skipped. New
// pilots take the id of their name's first link. Always accepts valid UTF-8 (possibly with
// no pilots).
std::optional<PilotMap> recognise_links(std::string_view text, PilotMap& store);

}  // namespace vigilor
