#include "core/intel/report.hpp"

#include <algorithm>

#include "core/intel/report_reading.hpp"
#include "core/intel/report_words.hpp"

namespace vigilor {
namespace {

using namespace report_reading;
using namespace report_words;

void take(Group& group, std::size_t at, std::size_t n, Role role) {
    group[at].role = role;
    group[at].span = n;
    for (std::size_t k = 1; k < n; ++k) group[at + k].role = Role::Skip;
}

void name_system(Word& w, const SolarSystem& system, bool ship) {
    w.system = system.id;
    w.ship = ship;
    w.tier = ship || is_ordinary_word_system(fold_case(system.name)) ? Tier::Ordinary : Tier::Full;
}

// Names of several words first ("Dead End" before the stop word "dead"), then single words.
void mark_whole_names(Group& group, const StarMap& map, const ShipTypeNames* ships) {
    for (std::size_t i = 0; i < group.size(); ++i) {
        for (std::size_t n = std::min<std::size_t>(3, group.size() - i); n >= 2; --n) {
            if (std::any_of(group.begin() + i, group.begin() + i + n, [](const Word& w) { return w.role != Role::Other; }))
                continue;
            const std::string name = joined(group, i, n);
            if (const SolarSystem* found = map.find(name)) {
                take(group, i, n, Role::System);
                name_system(group[i], *found, false);
            } else if (ships && ships->contains(name)) {
                take(group, i, n, Role::Ship);
            } else {
                continue;
            }
            i += n - 1;
            break;
        }
    }
    for (Word& w : group) {
        if (w.role != Role::Other) continue;
        const bool ship = ships && ships->contains(w.text);
        if (const SolarSystem* found = map.find(w.text)) {
            w.role = Role::System;
            name_system(w, *found, ship);
        } else if (ship) {
            w.role = Role::Ship;
        } else if (is_intel_word(w.folded) || is_chat_word(w.folded)) {
            w.role = Role::Stop;
        } else if (is_count(w.folded)) {
            w.role = Role::Count;
        }
    }
}

// The beginning of a null-sec name: with a digit or a dash as typed, else loosely; letters
// alone (3 or 4) only as typed and only when one system begins so.
void mark_abbreviation(Word& w, const StarMap& map) {
    const std::string& t = w.text;
    if (!std::all_of(t.begin(), t.end(), [](char c) { return is_alnum(c) || c == '-'; })) return;
    const bool marked = std::any_of(t.begin(), t.end(), [](char c) { return is_digit(c) || c == '-'; });
    if (marked && (t.size() >= 3 || (t.size() == 2 && std::any_of(t.begin(), t.end(), is_digit)))) {
        auto found = map.dash_names_starting(t, false);
        if (found.empty()) found = map.dash_names_starting(t, true);
        if (found.empty()) return;
        w.role = Role::System;
        if (found.size() == 1) {
            w.tier = Tier::Abbreviation;
            w.system = found.front();
        } else {
            w.tier = Tier::Ambiguous;
            w.candidates = std::move(found);
        }
    } else if (!marked && (t.size() == 3 || t.size() == 4)) {
        const auto found = map.dash_names_starting(t, false);
        if (found.size() != 1) return;
        w.role = Role::System;
        w.tier = Tier::Letters;
        w.system = found.front();
    }
}

void mark_gates(Group& group) {
    for (std::size_t i = 0; i < group.size(); ++i) {
        const std::size_t next = i + group[i].span;
        if (group[i].role == Role::System && next < group.size()) group[i].gate = is_gate_word(group[next].folded);
    }
}

// Outranked: back to a ship's name, or to a word that may be part of a pilot's name (a single
// ordinary word, letters), or to nothing at all (abbreviations with digits: "MO-", "JP4";
// ordinary names of several words: "Dead End").
void demote(Group& group, std::size_t at) {
    Word& w = group[at];
    if (w.ship) w.role = Role::Ship;
    else if (w.span == 1 && (w.tier == Tier::Ordinary || w.tier == Tier::Letters)) w.role = Role::Other;
    else w.role = Role::Mark;
}

// The rest of the group fits a report: jargon, counts, ships, marks, other systems.
bool stands_as_report(const Group& group, std::size_t at) {
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (i >= at && i < at + group[at].span) continue;
        const Word& w = group[i];
        const bool fits = w.role == Role::Count || w.role == Role::Ship || w.role == Role::Mark ||
                          w.role == Role::System || w.role == Role::Skip ||
                          (w.role == Role::Stop && is_intel_word(w.folded));
        if (!fits) return false;
    }
    return true;
}

template <class Visit>
void each_system(std::vector<Group>& groups, Visit visit) {
    for (Group& g : groups)
        for (std::size_t i = 0; i < g.size(); ++i)
            if (g[i].role == Role::System) visit(g, i);
}

bool any_tier(std::vector<Group>& groups, Tier tier) {
    bool found = false;
    each_system(groups, [&](Group& g, std::size_t i) { found = found || g[i].tier == tier; });
    return found;
}

void settle_systems(std::vector<Group>& groups) {
    // A name written out in full outranks abbreviations in its own group, gates and where the
    // hostiles go ("1DQ1-A > JP4") aside.
    for (Group& g : groups) {
        const bool full = std::any_of(g.begin(), g.end(), [](const Word& w) {
            return w.role == Role::System && w.tier == Tier::Full && !w.gate;
        });
        for (std::size_t i = 0; full && i < g.size(); ++i) {
            const bool heading = i > 0 && is_direction_word(g[i - 1].folded);
            if (g[i].role == Role::System && g[i].tier == Tier::Abbreviation && !g[i].gate && !heading) demote(g, i);
        }
    }
    const bool firm = any_tier(groups, Tier::Full) || any_tier(groups, Tier::Abbreviation);
    const bool ambiguous = !firm && any_tier(groups, Tier::Ambiguous);
    bool ordinary = false;
    if (!firm && !ambiguous) {
        each_system(groups, [&](Group& g, std::size_t i) {
            if (g[i].tier == Tier::Ordinary && stands_as_report(g, i)) ordinary = true;
        });
    }
    // Decided for all before any is demoted, so that none depends on the order.
    std::vector<std::pair<Group*, std::size_t>> outranked;
    each_system(groups, [&](Group& g, std::size_t i) {
        const Tier tier = g[i].tier;
        bool keep = tier == Tier::Full || tier == Tier::Abbreviation || (tier == Tier::Ambiguous && !firm);
        if (tier == Tier::Ordinary) keep = !firm && !ambiguous && stands_as_report(g, i);
        if (tier == Tier::Letters) keep = !firm && !ambiguous && !ordinary && stands_as_report(g, i);
        if (!keep) outranked.emplace_back(&g, i);
    });
    for (const auto& [g, i] : outranked) demote(*g, i);
}

}  // namespace

bool is_intel_stop_word(std::string_view word) {
    const std::string folded = fold_case(word);
    return is_intel_word(folded) || is_chat_word(folded);
}

std::vector<IntelReport> read_reports(std::string_view text, const StarMap& map, const ShipTypeNames* ships) {
    std::vector<Group> groups = split_message(text);
    for (Group& g : groups) {
        mark_whole_names(g, map, ships);
        for (Word& w : g)
            if (w.role == Role::Other) mark_abbreviation(w, map);
        mark_gates(g);
    }
    settle_systems(groups);

    // The parts' first words: systems named, or the gates when nothing else is.
    bool placed = false;
    each_system(groups, [&](Group& g, std::size_t i) { placed = placed || !g[i].gate; });
    const auto anchors = [&](const Word& w) { return w.role == Role::System && (!w.gate || !placed); };

    std::vector<const Word*> heads;
    std::vector<std::vector<Segment>> parts;
    std::vector<Segment> before_first;  // groups before the first system
    for (const Group& g : groups) {
        std::size_t begin = 0;
        for (std::size_t i = 0; i < g.size(); ++i) {
            if (!anchors(g[i])) continue;
            // The group's words up to its next system go with this one.
            std::size_t end = g.size();
            for (std::size_t k = i + 1; k < g.size(); ++k)
                if (anchors(g[k])) {
                    end = k;
                    break;
                }
            heads.push_back(&g[i]);
            parts.push_back({{&g, begin, end}});
            begin = end;
            i = end - 1;
        }
        if (begin == 0 && !g.empty()) (parts.empty() ? before_first : parts.back()).push_back({&g, 0, g.size()});
    }

    if (parts.empty()) {
        IntelReport nothing;
        read_part(before_first, nothing, nullptr);
        return {std::move(nothing)};
    }
    parts.front().insert(parts.front().begin(), before_first.begin(), before_first.end());
    std::vector<IntelReport> reports;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Word& head = *heads[p];
        IntelReport r;
        if (head.tier == Tier::Ambiguous) r.ambiguous = head.candidates;
        else r.system = head.system;
        if (head.gate && head.tier != Tier::Ambiguous) r.gate = head.system;
        read_part(parts[p], r, &head);
        add_part(reports, std::move(r));
    }
    return reports;
}

}  // namespace vigilor
