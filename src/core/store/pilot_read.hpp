#pragma once
// The quick reader of "pilots.json": simdjson's document parser, one piece of the text at a
// time, with the pilots read straight from each piece's document.
//
// The file's array is cut where our own writer starts a new element ("},\n  {"): the piece up
// to the comma gets a closing bracket, the piece from the next brace an opening one, so each
// piece is a JSON array of its own and only one piece's document is in memory at a time. The
// pieces read as arrays exactly when the whole text reads as one array of the same elements,
// so a cut in the wrong place can only make the quick reader give up, never accept something
// else.
//
// The quick reader only ever says "read": it gives up on anything it does not take for
// certain (any parse error, a number simdjson will not hold, "-0" where an unsigned integer
// may stand) and leaves the verdict on such a text to the pull reader, which enforces the
// store's rules exactly.
#include <cstddef>
#include <functional>
#include <string_view>

#include "core/records/pilot.hpp"

namespace vigilor::pilot_read {

using Sink = std::function<void(Pilot&&)>;

// Pieces of about a megabyte: each piece's document (tape, strings, structural index) is a few
// times its size, and stays in the processor's caches while the pilots are read from it.
inline constexpr size_t PIECE = size_t{1} << 20;

// Reads `text`, handing each pilot to `sink` in file order. After each piece, `done(n)` says
// that the first n bytes of the text are no longer needed. True when every pilot was handed
// over; false when the text must be judged by the pull reader (pilots handed over are then to
// be discarded). Pieces end at the first cut at least `piece` bytes after their start.
bool read_quick(std::string_view text, const Sink& sink, const std::function<void(size_t)>& done,
                size_t piece = PIECE);

// The pull reader, which decides on every text the quick reader gives up on.
bool read_pull(std::string_view text, const Sink& sink);

}  // namespace vigilor::pilot_read
