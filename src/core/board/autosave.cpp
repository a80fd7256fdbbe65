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

void save_configuration_file(ThreatBoard& board) {
    const auto result = save_configuration(board.data_dir, board.configuration);
    note_save(board.save_failures, CONFIG_FILE, result);
    if (result) board.autosave.saved_configuration = board.configuration;
}

void save_standings_file(ThreatBoard& board) {
    const auto result = save_standings(board.data_dir, board.standings);
    note_save(board.save_failures, STANDINGS_FILE, result);
    if (result) board.autosave.saved_standings = board.standings;
}

void save_pilots_and_caches(ThreatBoard& board) {
    const std::filesystem::path& dir = board.data_dir;
    note_save(board.save_failures, PILOTS_FILE, save_pilots(dir, board.store));
    note_save(board.save_failures, CORPORATIONS_FILE, save_corporations(dir, *board.corporation_cache));
    note_save(board.save_failures, ALLIANCES_FILE, save_alliances(dir, *board.alliance_cache));
    note_save(board.save_failures, SHIPS_FILE, save_ships(dir, *board.ship_cache));
}

namespace {

bool same_standings(const Standings& a, const Standings& b) {
    return a.pilots == b.pilots && a.corporations == b.corporations && a.alliances == b.alliances;
}

}  // namespace

void autosave_tick(ThreatBoard& board, SaveClock::time_point now, bool lookups_running) {
    AutoSave& state = board.autosave;
    // The first frame: what was loaded is what the files hold.
    if (!state.saved_configuration) state.saved_configuration = board.configuration;
    if (!state.saved_standings) state.saved_standings = board.standings;
    if (!state.next_pilots_save) state.next_pilots_save = now + PILOTS_SAVE_INTERVAL;

    const bool configuration_changed = *state.saved_configuration != board.configuration;
    const bool standings_changed = !same_standings(*state.saved_standings, board.standings);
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
            const bool personal_changed = state.saved_standings->pilots != board.standings.pilots;
            save_standings_file(board);
            if (personal_changed) note_save(board.save_failures, PILOTS_FILE, save_pilots(board.data_dir, board.store));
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
    // Each write is attempted whatever became of the one before.
    const std::filesystem::path& dir = board.data_dir;
    save_configuration_file(board);
    note_save(board.save_failures, PILOTS_FILE, save_pilots(dir, board.store));
    save_standings_file(board);
    note_save(board.save_failures, CORPORATIONS_FILE, save_corporations(dir, *board.corporation_cache));
    note_save(board.save_failures, ALLIANCES_FILE, save_alliances(dir, *board.alliance_cache));
    note_save(board.save_failures, SHIPS_FILE, save_ships(dir, *board.ship_cache));
}

void board_exit(ThreatBoard& board) {
    if (board.content_size) {
        board.configuration.width = clamp_dimension(board.content_size->first);
        board.configuration.height = clamp_dimension(board.content_size->second);
    }
    save_all(board);
}

}  // namespace vigilor
