#pragma once
// The way the core reports something: a single diagnostic line. The program decides where
// lines go (standard output unless it routes them elsewhere). One line alone bypasses it: a
// refresh asked for a pilot without a character id writes "eve_id cannot be 0" to standard
// error itself (refresh.cpp), a fault of the caller rather than news for the user. Safe to
// call from any thread; a line is handed over whole, so lines from concurrent callers never
// interleave.
#include <string_view>

namespace vigilor {

// Receives one line without its line end.
using DiagnosticSink = void (*)(std::string_view line);

// Sends `line` (without a line end) to the current sink.
void diagnostic(std::string_view line);

// Routes every later line to `sink`; null restores standard output. Meant to be called once at
// start, before background work, and by tests.
void set_diagnostic_sink(DiagnosticSink sink);

// The default sink: the line and a line end in one write to standard output, flushed.
void print_to_stdout(std::string_view line);

}  // namespace vigilor
