/*
 * Feeds chat messages into the intel watch and turns the reports into known pilots and alerts.
 * take_intel runs on the frame's side: it files messages, submits a names job per report with
 * candidates, and collects the answers earlier jobs left in intel.answers, the list both sides
 * share under a lock. A report's serial ties its answer, its alert and its pilots together,
 * because the report itself may expire in between. take_due_intel_alerts later empties the waiting
 * alerts, and pasted_new_local compares a paste with the moves the watch recorded.
 */
#include "core/board/intel_board.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "core/board/board.hpp"
#include "core/lookup/lookup_services.hpp"

namespace vigilor {
namespace {

// Asks ESI which of the report's word groups are characters, in the background.
void ask_names(IntelBoard& intel, const IntelEntry& entry, const LookupServices& services) {
    if (!services.jobs || !services.http) return;
    // The job copies the serial and the names instead of referring to the entry, since the report
    // may be gone from the watch by the time it runs.
    services.jobs->submit_ahead([services, serial = entry.serial, names = entry.pilot_candidates,
                                 answers = intel.answers, wake = intel.wake] {
        // The request finishes before the lock on the answers is taken, so a frame collecting them
        // does not wait for the network. The wake comes after the push, so the frame it brings
        // finds the answer.
        ReportCharacters found{serial, confirm_characters(services, names)};
        answers->write()->push_back(std::move(found));
        if (wake) wake();
    });
}

// The store's pilot of a confirmed character, created when new: never seen (a Local's paste
// sees a pilot, a report does not).
PilotHandle filed(ThreatBoard& board, const NamedCharacter& character) {
    board.store_index.follow(board.store);
    if (const PilotHandle* known = board.store_index.find(character.name)) {
        auto p = (*known)->write();
        // Only an id of 0, meaning not resolved yet, is filled in; an id the pilot already has
        // stays.
        if (p->eve_id == 0) p->eve_id = character.id;
        return *known;
    }
    Pilot pilot = new_pilot(character.name);
    pilot.eve_id = character.id;
    pilot.last_seen = Timestamp{};
    PilotHandle handle = make_handle(std::move(pilot));
    board.store_index.add(board.store, board.store.emplace(character.name, handle).first);
    return handle;
}

void take_answers(ThreatBoard& board, const LookupServices& services) {
    IntelBoard& intel = board.intel;
    std::vector<ReportCharacters> answers;
    // Swapping with an empty vector takes all the answers at once and holds the lock for this
    // statement only, so jobs can add new ones while these are worked through.
    std::swap(answers, *intel.answers->write());
    if (answers.empty()) return;
    std::vector<PilotHandle> to_look_up;
    bool on_board = false;  // the table shows one of them
    for (ReportCharacters& answer : answers) {
        std::vector<PilotHandle> pilots;
        for (const NamedCharacter& character : answer.characters) {
            pilots.push_back(filed(board, character));
            // The name alone is not enough: the board's entry must be the same handle as the
            // store's pilot to count as being on the board.
            const auto it = board.board.find(character.name);
            on_board = on_board || (it != board.board.end() && it->second == pilots.back());
        }
        // The alerts copy the pilots here, before the list is moved into intel.pilots below.
        for (PendingIntelAlert& alert : intel.alerts)
            if (alert.serial == answer.serial) {
                alert.names_answered = true;
                alert.pilots = pilots;
            }
        // When the report has expired, its characters are still filed in the store, but they are
        // neither listed nor looked up.
        if (intel.watch.find(answer.serial)) {
            to_look_up.insert(to_look_up.end(), pilots.begin(), pilots.end());
            intel.pilots[answer.serial] = std::move(pilots);
        }
    }
    if (on_board) board.pilots_changed->store(true);
    if (to_look_up.empty()) return;
    // In name order, each once; the names are read first, one lock at a time.
    std::vector<std::pair<std::string, PilotHandle>> named;
    for (PilotHandle& pilot : to_look_up) named.emplace_back(pilot->read()->name, std::move(pilot));
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // std::unique removes neighbours only, so the sort must come first. A pilot named in two
    // reports is in the list twice and leaves it once.
    named.erase(std::unique(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.second == b.second; }),
                named.end());
    std::vector<PilotHandle> in_order;
    for (auto& entry : named) in_order.push_back(std::move(entry.second));
    dispatch_pilots(board, std::move(in_order), services,
                    on_board ? board.pilots_changed : intel.pilots_looked_up);
}

}  // namespace

void take_intel(ThreatBoard& board, const std::vector<ChatMessage>& messages, const LookupServices& services,
                GameClock::time_point now) {
    IntelBoard& intel = board.intel;
    if (!intel.map) return;
    if (!messages.empty()) {
        const IntelNews news =
            intel.watch.take(messages, *intel.map, board.configuration.intel_channels, now, intel.ships.get());
        for (const std::uint64_t serial : news.reports) {
            const IntelEntry* entry = intel.watch.find(serial);
            if (!entry) continue;
            const bool ask = !entry->pilot_candidates.empty();
            // Names are asked for before the alert is considered, so a report that wants no alert
            // still gets its pilots.
            if (ask) ask_names(intel, *entry, services);
            if (!intel_alert_wanted(*entry, board.configuration.intel_alert_jumps)) continue;
            // Makes room before the push: with 16 waiting, the first and oldest goes and the count
            // is 16 again.
            if (intel.alerts.size() >= INTEL_ALERTS_WAITING) intel.alerts.erase(intel.alerts.begin());
            intel.alerts.push_back(PendingIntelAlert{serial, AlertClock::now(), !ask, {}});
        }
    }
    // Runs in frames without messages too, because answers arrive whenever their jobs finish.
    take_answers(board, services);
    intel.watch.pass_time(now, *intel.map);
    const std::size_t before = intel.watch.entries().size();
    intel.watch.expire(now);
    // The sweep through intel.pilots is needed only when expire removed a report, which the
    // changed count shows.
    if (intel.watch.entries().size() != before)
        std::erase_if(intel.pilots, [&](const auto& entry) { return !intel.watch.find(entry.first); });
}

std::vector<AlertMessage> take_due_intel_alerts(ThreatBoard& board, AlertClock::time_point now) {
    IntelBoard& intel = board.intel;
    std::vector<AlertMessage> due;
    if (!intel.map) return due;
    // Returning false keeps an alert waiting; each true drops it, whether or not it gave a
    // message. An overdue alert is dropped before the due test, so it never becomes a message.
    std::erase_if(intel.alerts, [&](const PendingIntelAlert& alert) {
        const IntelEntry* entry = intel.watch.find(alert.serial);
        if (!entry) return true;  // gone with its report
        if (intel_alert_overdue(alert, now)) return true;  // news no longer
        if (!intel_alert_due(alert, now)) return false;
        if (auto message = intel_alert_message(alert, *entry, *intel.map, board.standings,
                                               board.configuration.show_ignored))
            due.push_back(std::move(*message));
        return true;
    });
    return due;
}

std::optional<std::string> pasted_new_local(IntelBoard& intel, const PilotMap& pasted) {
    const CharacterPlace* moved = nullptr;
    for (const CharacterPlace& place : intel.watch.places()) {
        if (!pasted.contains(place.name)) continue;
        // A character not noted before starts at 0. With 2 noted and 3 moves now, it has moved;
        // pasting the same Local again compares 3 with 3 and gives none. The loop runs to the end
        // even after a match, since every pasted character's moves must be noted or an old move
        // would count at a later paste.
        std::uint64_t& noted = intel.pasted_moves[place.name];
        if (noted != place.moves && (!moved || place.moved_at > moved->moved_at)) moved = &place;
        noted = place.moves;
    }
    if (!moved) return std::nullopt;
    return moved->system_name;
}

}  // namespace vigilor
