/*
 * Turns the marked words of one part into a report's pilots, ships, gate and kind, then folds that
 * report into the list of those already made. read_part makes one pass over each segment,
 * collecting neighbouring unclaimed words into runs that become pilot candidates. It reads the
 * roles and gate flags set earlier, so it must come after the systems are settled. add_part then
 * merges by system.
 */
#include <algorithm>

#include "core/intel/report_reading.hpp"
#include "core/intel/report_words.hpp"

namespace vigilor::report_reading {
namespace {

using namespace report_words;

bool fits_name_part(std::string_view w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
        return is_alnum(c) || c == '-' || c == '\'';
    });
}

// Compares exact text, so the same name in another case is kept as a second entry.
void add_once(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// A sighting outweighs a question, which outweighs a clear.
int weight(ReportKind kind) {
    return kind == ReportKind::Sighting ? 3 : kind == ReportKind::Question ? 2 : kind == ReportKind::Clear ? 1 : 0;
}

}  // namespace

void read_part(const std::vector<Segment>& segments, IntelReport& report, const Word* anchor) {
    bool asks = false;
    bool clear = false;
    for (const Segment& s : segments) {
        const Group& g = *s.group;
        std::size_t run = 0;  // words in the current run of name parts
        const auto flush = [&](std::size_t end) {
            // When run is 0 this equals end, which may be one past the last word; the tests on run
            // below keep g[from] from being read then.
            const std::size_t from = end - run;
            const bool lone_word_system = run == 1 && is_ordinary_word_system(g[from].folded);
            // A run of four or more words is dropped whole, not cut into shorter names.
            if (run >= 1 && run <= 3 && !lone_word_system) {
                std::string name = joined(g, from, run);
                // The length includes the joining spaces.
                if (name.size() >= 3 && name.size() <= 37) add_once(report.pilot_candidates, std::move(name));
            }
            run = 0;
        };
        for (std::size_t i = s.begin; i < s.end; ++i) {
            const Word& w = g[i];
            asks = asks || w.asks || is_question_word(w.folded);
            clear = clear || is_clear_word(w.folded);
            if (w.role == Role::Other && fits_name_part(w.text)) {
                ++run;
                continue;
            }
            // Any word that is no name part closes the run before it: in "Arden Voss clr" the
            // flush at index 2 with run 2 joins words 0 and 1.
            flush(i);
            if (w.role == Role::Ship) add_once(report.ships, joined(g, i, w.span));
            // The anchor is recognised by its address, so it must point into the same groups as
            // the segments. The first gate wins, and an ambiguous one is passed over because it
            // has no single system to give.
            if (w.role == Role::System && w.gate && &w != anchor && !report.gate && w.tier != Tier::Ambiguous)
                report.gate = w.system;
        }
        flush(s.end);
    }
    // Asking is tested before clear, so "clr?" is a Question although it also sets clear.
    if (!anchor) report.kind = ReportKind::Nothing;
    else if (asks) report.kind = ReportKind::Question;
    else if (clear) report.kind = ReportKind::Clear;
    else report.kind = ReportKind::Sighting;
}

// A system named twice is one part: "1DQ1-A  Arden Voss  1DQ1-A  Kel Marrow".
void add_part(std::vector<IntelReport>& reports, IntelReport part) {
    const auto same = std::find_if(reports.begin(), reports.end(), [&](const IntelReport& r) {
        // Ambiguous parts all have an empty system, so their candidate lists must match too, or
        // "MO-" would merge with an unrelated abbreviation.
        return r.system == part.system && r.ambiguous == part.ambiguous;
    });
    if (same == reports.end()) {
        reports.push_back(std::move(part));
        return;
    }
    for (std::string& name : part.pilot_candidates) add_once(same->pilot_candidates, std::move(name));
    for (std::string& ship : part.ships) add_once(same->ships, std::move(ship));
    if (!same->gate) same->gate = part.gate;
    if (weight(part.kind) > weight(same->kind)) same->kind = part.kind;
}

}  // namespace vigilor::report_reading
