#include "core/board/autosave.hpp"

#include "core/records/diagnostics.hpp"
#include "core/store/store_files.hpp"
#include "core/store/configuration_file.hpp"

namespace vigilor {

void note_save(SaveFailures& failures, std::string_view file, const Status<std::string>& result) {
    if (result) {
        if (auto it = failures.find(file); it != failures.end()) failures.erase(it);
        return;
    }
    auto it = failures.find(file);
    if (it != failures.end() && it->second == result.error()) return;
    diagnostic("could not save " + std::string(file) + ": " + result.error());
    failures.insert_or_assign(std::string(file), result.error());
}

std::string save_failures_text(const SaveFailures& failures) {
    std::string text;
    for (const auto& [file, error] : failures) {
        if (!text.empty()) text += '\n';
        text += "Could not save " + file + ": " + error + "\t";
    }
    return text;
}

namespace {

// The store as its handles in name order: cheap to take on the frame thread (no pilot is
// copied), and the pilots are read one at a time under their locks as the file is written.
std::vector<PilotHandle> store_handles(const PilotMap& store) {
    std::vector<PilotHandle> handles;
    handles.reserve(store.size());
    for (const auto& entry : store) handles.push_back(entry.second);
    return handles;
}

void submit_pilots(ThreatBoard& board) {
    board.saves->submit(std::string(PILOTS_FILE), [dir = board.data_dir, pilots = store_handles(board.store)] {
        return save_pilot_handles(dir, pilots);
    });
}

void submit_caches(ThreatBoard& board) {
    const std::filesystem::path& dir = board.data_dir;
    board.saves->submit(std::string(CORPORATIONS_FILE),
                        [dir, map = board.corporation_cache] { return save_corporations(dir, *map); });
    board.saves->submit(std::string(ALLIANCES_FILE),
                        [dir, map = board.alliance_cache] { return save_alliances(dir, *map); });
    board.saves->submit(std::string(SHIPS_FILE), [dir, map = board.ship_cache] { return save_ships(dir, *map); });
}

// The outcome of a write of a settings or standings snapshot: when it is the latest handed
// in, a success makes it what the file holds, and a failure leaves the change pending again.
template <class T>
void settle(std::optional<std::pair<std::uint64_t, T>>& writing, std::optional<T>& saved,
            const SaveQueue::Outcome& outcome) {
    if (!writing || writing->first != outcome.ticket) return;  // a later snapshot is on its way
    if (outcome.result) saved = std::move(writing->second);
    writing.reset();
}

void collect_saves(ThreatBoard& board) {
    AutoSave& state = board.autosave;
    for (const SaveQueue::Outcome& outcome : board.saves->take_outcomes()) {
        note_save(board.save_failures, outcome.file, outcome.result);
        if (outcome.file == CONFIG_FILE) settle(state.configuration_writing, state.saved_configuration, outcome);
        if (outcome.file == STANDINGS_FILE) settle(state.standings_writing, state.saved_standings, outcome);
    }
}

}  // namespace

void save_configuration_file(ThreatBoard& board) {
    const std::uint64_t ticket = board.saves->submit(
        std::string(CONFIG_FILE),
        [dir = board.data_dir, configuration = board.configuration] { return save_configuration(dir, configuration); });
    board.autosave.configuration_writing.emplace(ticket, board.configuration);
}

void save_standings_file(ThreatBoard& board) {
    const std::uint64_t ticket = board.saves->submit(
        std::string(STANDINGS_FILE),
        [dir = board.data_dir, standings = board.standings] { return save_standings(dir, standings); });
    board.autosave.standings_writing.emplace(ticket, board.standings);
}

void save_pilots_and_caches(ThreatBoard& board) {
    submit_pilots(board);
    submit_caches(board);
}

void wait_for_saves(ThreatBoard& board) {
    board.saves->wait_idle();
    collect_saves(board);
}

namespace {

bool same_standings(const Standings& a, const Standings& b) {
    return a.pilots == b.pilots && a.corporations == b.corporations && a.alliances == b.alliances;
}

}  // namespace

void autosave_tick(ThreatBoard& board, SaveClock::time_point now, bool lookups_running) {
    collect_saves(board);
    AutoSave& state = board.autosave;
    // The first frame: what was loaded is what the files hold.
    if (!state.saved_configuration) state.saved_configuration = board.configuration;
    if (!state.saved_standings) state.saved_standings = board.standings;
    if (!state.next_pilots_save) state.next_pilots_save = now + PILOTS_SAVE_INTERVAL;

    // Compared with what the files will hold once the writes handed in are done.
    const Configuration& written_configuration =
        state.configuration_writing ? state.configuration_writing->second : *state.saved_configuration;
    const Standings& written_standings =
        state.standings_writing ? state.standings_writing->second : *state.saved_standings;
    const bool configuration_changed = written_configuration != board.configuration;
    const bool standings_changed = !same_standings(written_standings, board.standings);
    if (!configuration_changed && !standings_changed) {
        state.settings_due.reset();
    } else if (!state.settings_due) {
        state.settings_due = now + SETTINGS_SAVE_DELAY;
    } else if (now >= *state.settings_due) {
        state.settings_due.reset();  // a failure leaves the change pending, so it is tried again
        if (configuration_changed) save_configuration_file(board);
        if (standings_changed) {
            // A pilot's own standing is read back from its record in pilots.json (corporation
            // and alliance standings are copied in from standings.json), so it goes out too.
            const bool personal_changed = written_standings.pilots != board.standings.pilots;
            save_standings_file(board);
            if (personal_changed) submit_pilots(board);
        }
    }

    if (lookups_running) state.lookups_seen = true;
    if (now >= *state.next_pilots_save) {
        if (state.lookups_seen) save_pilots_and_caches(board);
        state.lookups_seen = lookups_running;
        state.next_pilots_save = now + PILOTS_SAVE_INTERVAL;
    }
}

void save_all(ThreatBoard& board) {
    // Each write is attempted whatever becomes of the one before.
    save_configuration_file(board);
    submit_pilots(board);
    save_standings_file(board);
    submit_caches(board);
}

void board_exit(ThreatBoard& board) {
    if (board.content_size) {
        board.configuration.width = clamp_dimension(board.content_size->first);
        board.configuration.height = clamp_dimension(board.content_size->second);
    }
    // The last writes of the run, here and now, each after any write of its file still
    // running; each outcome is noted after those of the writes before it.
    const std::filesystem::path& dir = board.data_dir;
    const auto write_last = [&](std::string_view file, const SaveQueue::Write& write) {
        auto result = board.saves->write_now(std::string(file), write);
        collect_saves(board);
        note_save(board.save_failures, file, result);
        return result.ok();
    };
    if (write_last(CONFIG_FILE, [&] { return save_configuration(dir, board.configuration); }))
        board.autosave.saved_configuration = board.configuration;
    write_last(PILOTS_FILE, [&] { return save_pilots(dir, board.store); });
    if (write_last(STANDINGS_FILE, [&] { return save_standings(dir, board.standings); }))
        board.autosave.saved_standings = board.standings;
    write_last(CORPORATIONS_FILE, [&] { return save_corporations(dir, *board.corporation_cache); });
    write_last(ALLIANCES_FILE, [&] { return save_alliances(dir, *board.alliance_cache); });
    write_last(SHIPS_FILE, [&] { return save_ships(dir, *board.ship_cache); });
}

}  // namespace vigilor
