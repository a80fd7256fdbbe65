/*
 * Passes each line to an atomically held sink, a null one standing for standard output.
 */
#include "core/records/diagnostics.hpp"

#include <atomic>
#include <cstdio>
#include <string>

namespace vigilor {
namespace {

std::atomic<DiagnosticSink> current_sink{nullptr};

}  // namespace

void print_to_stdout(std::string_view line) {
    std::string whole(line);
    whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), stdout);  // one call on the locked stream
    std::fflush(stdout);
}

void diagnostic(std::string_view line) {
    // Loaded once, so the null test and the call use one pointer even while another thread swaps
    // it.
    const DiagnosticSink sink = current_sink.load();
    (sink ? sink : print_to_stdout)(line);
}

void set_diagnostic_sink(DiagnosticSink sink) { current_sink.store(sink); }

}  // namespace vigilor
