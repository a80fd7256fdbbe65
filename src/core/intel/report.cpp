#include "core/intel/report.hpp"

#include <algorithm>
#include <array>

namespace vigilor {
namespace {

// Intel jargon and the short English words around it; folded, sorted.
constexpr auto STOP_WORDS = std::to_array<std::string_view>({
    "a", "afk", "all", "an", "and", "anom", "are", "at", "belt", "blue", "blues", "bubble",
    "bubbled", "bubbles", "but", "by", "camp", "camped", "camping", "clear", "cleared", "clearing",
    "clr", "cloaked", "cloaky", "cyno", "d-scan", "dead", "docked", "dscan", "for", "friendly",
    "from", "gang", "gate", "gatecamp", "gates", "has", "heading", "here", "hostile", "hostiles",
    "in", "inbound", "incoming", "intel", "is", "it", "jump", "jumped", "jumping", "just", "kill",
    "killed", "left", "local", "moving", "neut", "neutral", "neuts", "no", "now", "nv", "o7", "of",
    "ok", "on", "or", "out", "ping", "pod", "red", "reds", "roaming", "safe", "same", "scan",
    "ship", "ships", "spike", "stat", "status", "still", "sun", "tackled", "the", "there", "to",
    "toward", "towards", "undock", "undocked", "via", "visual", "warp", "warped", "warping",
    "with", "x",
});

constexpr auto CLEAR_WORDS = std::to_array<std::string_view>({"clear", "cleared", "clearing", "clr"});
constexpr auto QUESTION_WORDS = std::to_array<std::string_view>({"stat", "status"});

template <size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view folded) {
    return std::find(words.begin(), words.end(), folded) != words.end();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "+5", "5", "x5", "5x".
bool is_count(std::string_view w) {
    if (!w.empty() && (w.front() == '+' || w.front() == 'x' || w.front() == 'X')) w.remove_prefix(1);
    if (!w.empty() && (w.back() == 'x' || w.back() == 'X')) w.remove_suffix(1);
    return !w.empty() && std::all_of(w.begin(), w.end(), is_digit);
}

bool is_link(std::string_view w) {
    return w.find("://") != std::string_view::npos || fold_case(w.substr(0, 4)) == "www.";
}

bool fits_name_part(std::string_view w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
        return is_letter(c) || is_digit(c) || c == '-' || c == '\'';
    });
}

enum class Role { Other, Stop, Count, System, Ambiguous, Skip };

struct Word {
    std::string text;  // without trailing '*' (copied links end so), '?' and punctuation
    std::string folded;
    Role role = Role::Other;
    SystemId system = 0;
    std::vector<SystemId> candidates;
};

// Groups of words: linked items are pasted with two spaces between them, so a double space
// (or a tab, or a link) ends a group; single spaces join the words of one group.
struct Reading {
    std::vector<std::vector<Word>> groups;
    bool question = false;
};

Reading split_message(std::string_view text) {
    Reading reading;
    std::vector<Word> group;
    const auto end_group = [&] {
        if (!group.empty()) reading.groups.push_back(std::move(group));
        group.clear();
    };
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos) break;
        const std::string_view gap = text.substr(at, start - at);
        if (gap.size() >= 2 || gap.find_first_of("\t\r\n") != std::string_view::npos) end_group();
        size_t stop = text.find_first_of(" \t\r\n", start);
        if (stop == std::string_view::npos) stop = text.size();
        std::string_view w = text.substr(start, stop - start);
        at = stop;
        if (is_link(w)) {
            end_group();
            continue;
        }
        while (!w.empty() && std::string_view(",.;:!").find(w.back()) != std::string_view::npos) w.remove_suffix(1);
        bool asks = false;
        while (!w.empty() && (w.back() == '?' || w.back() == '*')) {
            asks = asks || w.back() == '?';
            w.remove_suffix(1);
        }
        reading.question = reading.question || asks;
        if (w.empty()) {
            end_group();
            continue;
        }
        Word word;
        word.text = std::string(w);
        word.folded = fold_case(w);
        group.push_back(std::move(word));
    }
    end_group();
    return reading;
}

// Whole names first, longest first ("Old Man Star" before "Old").
void mark_full_names(std::vector<Word>& group, const StarMap& map) {
    for (size_t i = 0; i < group.size(); ++i) {
        if (group[i].role != Role::Other) continue;
        for (size_t n = std::min<size_t>(3, group.size() - i); n >= 1; --n) {
            std::string name = group[i].text;
            for (size_t k = 1; k < n; ++k) name += " " + group[i + k].text;
            const SolarSystem* found = map.find(name);
            if (!found) continue;
            group[i].role = Role::System;
            group[i].system = found->id;
            for (size_t k = 1; k < n; ++k) group[i + k].role = Role::Skip;
            i += n - 1;
            break;
        }
    }
}

bool could_abbreviate(const Word& w) {
    if (!std::all_of(w.text.begin(), w.text.end(), [](char c) { return is_letter(c) || is_digit(c) || c == '-'; }))
        return false;
    const bool digit = std::any_of(w.text.begin(), w.text.end(), is_digit);
    return w.text.size() >= 3 || (w.text.size() == 2 && digit);
}

bool has_digit_or_dash(const Word& w) {
    return std::any_of(w.text.begin(), w.text.end(), [](char c) { return is_digit(c) || c == '-'; });
}

// As typed first; only when that finds nothing, without dashes and with '0' for 'O'.
void mark_abbreviation(Word& w, const StarMap& map) {
    auto found = map.dash_names_starting(w.text, false);
    if (found.empty()) found = map.dash_names_starting(w.text, true);
    if (found.size() == 1) {
        w.role = Role::System;
        w.system = found.front();
    } else if (found.size() > 1) {
        w.role = Role::Ambiguous;
        w.candidates = std::move(found);
    }
}

void collect_pilots(const std::vector<Word>& group, std::vector<std::string>& out) {
    std::vector<const Word*> run;
    const auto flush = [&] {
        if (!run.empty() && run.size() <= 3) {
            std::string name = run.front()->text;
            for (size_t k = 1; k < run.size(); ++k) name += " " + run[k]->text;
            if (name.size() >= 3 && name.size() <= 37 && std::find(out.begin(), out.end(), name) == out.end())
                out.push_back(std::move(name));
        }
        run.clear();
    };
    for (const Word& w : group) {
        if (w.role == Role::Other && fits_name_part(w.text)) {
            run.push_back(&w);
        } else {
            flush();
        }
    }
    flush();
}

}  // namespace

bool is_intel_stop_word(std::string_view word) { return contains(STOP_WORDS, fold_case(word)); }

IntelReport read_report(std::string_view text, const StarMap& map) {
    Reading reading = split_message(text);
    bool clear = false;
    for (auto& group : reading.groups) {
        for (Word& w : group) {
            if (contains(CLEAR_WORDS, w.folded)) clear = true;
            if (contains(QUESTION_WORDS, w.folded)) reading.question = true;
            if (contains(STOP_WORDS, w.folded)) w.role = Role::Stop;
            else if (is_count(w.text)) w.role = Role::Count;
        }
        mark_full_names(group, map);
    }
    // Abbreviations with a digit or a dash, then those of letters alone if still nothing.
    for (bool letters_only : {false, true}) {
        bool named = false;
        for (const auto& group : reading.groups)
            for (const Word& w : group) named = named || w.role == Role::System;
        if (letters_only && named) break;
        for (auto& group : reading.groups)
            for (Word& w : group)
                if (w.role == Role::Other && could_abbreviate(w) && has_digit_or_dash(w) != letters_only)
                    mark_abbreviation(w, map);
    }

    IntelReport report;
    for (const auto& group : reading.groups) {
        for (size_t i = 0; i < group.size(); ++i) {
            const Word& w = group[i];
            if (w.role == Role::Ambiguous && report.ambiguous.empty()) report.ambiguous = w.candidates;
            if (w.role != Role::System) continue;
            const bool names_gate = i + 1 < group.size() && (group[i + 1].folded == "gate" || group[i + 1].folded == "gates");
            if (names_gate && !report.gate) report.gate = w.system;
            if (!names_gate && !report.system) report.system = w.system;
        }
        collect_pilots(group, report.pilot_candidates);
    }
    if (!report.system) report.system = report.gate;
    if (report.system) report.ambiguous.clear();

    if (reading.question) report.kind = ReportKind::Question;
    else if (!report.system && report.ambiguous.empty()) report.kind = ReportKind::Nothing;
    else if (clear) report.kind = ReportKind::Clear;
    else report.kind = ReportKind::Sighting;
    return report;
}

std::vector<IntelReport> read_reports(std::string_view text, const StarMap& map, const ShipTypeNames* ships) {
    (void)ships;
    return {read_report(text, map)};
}

}  // namespace vigilor
