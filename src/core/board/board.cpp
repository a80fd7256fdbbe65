#include "core/board/board.hpp"

#include <cmath>
#include <utility>

#include "core/store/atomic_file.hpp"
#include "core/paste/recognise.hpp"
#include "core/store/store_files.hpp"
#include "core/view/threatsort.hpp"
#include "core/store/configuration_file.hpp"

namespace vigilor {

Result<ThreatBoard, std::string> open_board(const std::filesystem::path& dir) {
    // Saves cut short by a kill or a power cut leave their temporary files behind.
    for (std::string_view file : {CONFIG_FILE, STANDINGS_FILE, PILOTS_FILE, CORPORATIONS_FILE, ALLIANCES_FILE, SHIPS_FILE})
        remove_stale_temporaries(dir / file);
    auto configuration = load_configuration(dir);
    if (!configuration) return Err{configuration.error()};
    ThreatBoard board;
    board.data_dir = dir;
    board.configuration = std::move(configuration.value());
    board.standings = load_standings(dir);
    board.store = load_pilots(dir);
    board.corporation_cache = make_shared_locked<CorporationMap>(load_corporations(dir));
    board.alliance_cache = make_shared_locked<AllianceMap>(load_alliances(dir));
    board.ship_cache = make_shared_locked<ShipMap>(load_ships(dir));
    board.store_index.follow(board.store);  // now rather than at the first paste
    return board;
}

namespace {

void remember_dispatched(PropagationState& state, const PilotHandle& pilot) {
    if (state.dispatched_index.insert(pilot.get()).second) state.dispatched.push_back(pilot);
}

void sync(const Standings& standings, const PilotHandle& pilot) {
    sync_pilot_standings(standings, *pilot->write());
}

// Keys of `now` whose value differs from `before` (new keys included).
std::vector<const std::string*> changed_keys(const StandingMap& before, const StandingMap& now) {
    std::vector<const std::string*> keys;
    for (const auto& [key, value] : now) {
        auto it = before.find(key);
        if (it == before.end() || it->second != value) keys.push_back(&key);
    }
    return keys;
}

void sync_listed(const Standings& standings,
                 const std::unordered_map<std::string, std::vector<PilotHandle>>& by_name,
                 const std::vector<const std::string*>& keys) {
    for (const std::string* key : keys) {
        auto it = by_name.find(*key);
        if (it == by_name.end()) continue;
        for (const PilotHandle& pilot : it->second) sync(standings, pilot);
    }
}

}  // namespace

// Every frame each pilot of the store must carry the corporation and alliance entries that
// the standings maps give for its corp_name and alliance_name. Syncing a pilot is idempotent,
// so a frame only has to sync the pilots one of whose inputs changed since it was last synced:
//  - corp_name and alliance_name are written only by refreshes, and refreshes run only for
//    pilots that an accepted paste dispatched in this run;
//  - the standing list is changed by the table's menus, which only reach board pilots, and
//    every board pilot was dispatched (the board is walked too, in case it was filled some
//    other way);
//  - the two maps: compared with copies taken at the last pass; a pilot is affected only when
//    the entry under its corp_name or alliance_name was added or changed. Entries are never
//    removed from the maps. (A missing key does not leave a pilot alone: a sync drops the
//    pilot's entry of that kind. But a key goes missing for a pilot only when its own names
//    change, which only a refresh does, and refreshed pilots are synced every frame.)
// So the first frame syncs the whole store and files every pilot under its two names (those
// of pilots never dispatched stay fixed); later frames sync the dispatched pilots and the
// board, plus, after a standings change, the pilots filed under the changed names. Every
// frame then shows exactly what a pass over the whole store would.
// The personal entries come from the pilots' map in the same passes: the first one gives every
// pilot the map names its entry (the record may lack it when the pilots were not saved with the
// standings), later frames sync the pilots whose names' entries were added or changed; a pilot
// the map does not name keeps its own entry.
void propagate_standings(ThreatBoard& board) {
    PropagationState& state = board.propagation;
    const Standings& standings = board.standings;
    if (!state.synced_corporations || !state.synced_alliances || !state.synced_pilots) {
        for (const auto& [name, pilot] : board.store) {
            auto p = pilot->write();
            sync_pilot_standings(standings, *p);
            if (p->corp_name) state.by_corporation[*p->corp_name].push_back(pilot);
            if (p->alliance_name) state.by_alliance[*p->alliance_name].push_back(pilot);
        }
        state.synced_corporations = standings.corporations;
        state.synced_alliances = standings.alliances;
        state.synced_pilots = standings.pilots;
        return;
    }
    if (*state.synced_pilots != standings.pilots) {
        for (const std::string* key : changed_keys(*state.synced_pilots, standings.pilots))
            if (auto it = board.store.find(*key); it != board.store.end()) sync(standings, it->second);
        state.synced_pilots = standings.pilots;
    }
    if (*state.synced_corporations != standings.corporations) {
        sync_listed(standings, state.by_corporation,
                    changed_keys(*state.synced_corporations, standings.corporations));
        state.synced_corporations = standings.corporations;
    }
    if (*state.synced_alliances != standings.alliances) {
        sync_listed(standings, state.by_alliance, changed_keys(*state.synced_alliances, standings.alliances));
        state.synced_alliances = standings.alliances;
    }
    if (standings.corporations.empty() && standings.alliances.empty()) return;  // nothing to copy
    for (const PilotHandle& pilot : state.dispatched) sync(standings, pilot);
    for (const auto& entry : board.board)
        if (!state.dispatched_index.contains(entry.second.get())) sync(standings, entry.second);
}

bool handle_paste(ThreatBoard& board, std::string_view text, const LookupServices& services, PasteSource source) {
    auto recognised = recognise_paste(text, board.store, board.store_index, source);
    if (!recognised) return false;
    board.board = std::move(*recognised);
    board.pilots_changed->store(true);
    board.strip_filter.reset();  // the newcomers of every group are shown
    auto new_local = pasted_new_local(board.intel, board.board);
    if (new_local) board.arrivals.previous.reset();  // the Local left behind is not compared with
    note_paste(board.arrivals, board.board);
    if (new_local) {
        board.pending_alert =
            alert_for_new_local(board.board, board.configuration.alert_on, std::move(*new_local), AlertClock::now());
    } else {
        board.pending_alert = alert_after_paste(std::move(board.pending_alert), board.arrivals, board.board,
                                                board.configuration.alert_on, AlertClock::now());
    }
    std::vector<PilotHandle> pilots;
    pilots.reserve(board.board.size());
    for (const auto& entry : board.board) pilots.push_back(entry.second);
    dispatch_pilots(board, std::move(pilots), services);
    return true;
}

bool affiliation_settled(const Pilot& pilot, const AffiliationMemory* answers) {
    if (!affiliation_named(pilot)) return false;
    if (!answers) return true;
    const auto answered = answers->get(pilot.eve_id);
    return answered && answered->corporation_id == pilot.corp_id && answered->alliance_id == pilot.alliance_id;
}

void dispatch_pilots(ThreatBoard& board, std::vector<PilotHandle> pilots, const LookupServices& services,
                     ChangedFlag changed) {
    for (const PilotHandle& pilot : pilots) remember_dispatched(board.propagation, pilot);
    DispatchInputs inputs;
    inputs.pilots = std::move(pilots);
    inputs.corporations = board.corporation_cache;
    inputs.alliances = board.alliance_cache;
    inputs.ships = board.ship_cache;
    inputs.pilots_changed = changed ? std::move(changed) : board.pilots_changed;
    inputs.multi_threaded = board.configuration.multi_threaded;
    start_lookups(services, std::move(inputs));
}

void rebuild_display_list(ThreatBoard& board) {
    board.display_list.clear();
    board.display_list.reserve(board.board.size());
    for (const auto& entry : board.board) board.display_list.push_back(entry.second);
    sort_pilots(board.display_list, board.sort_key, board.sort_direction);
    if (board.configuration.arrivals_first) put_arrivals_first(board.display_list, board.arrivals);
}

void take_faction_names(ThreatBoard& board, const LookupServices& services) {
    if (!board.faction_names.empty() || !services.memory) return;
    board.faction_names = services.memory->factions.names();
    if (!board.faction_names.empty()) board.pilots_changed->store(true);
}

void click_header(ThreatBoard& board, uint8_t key) {
    board.sort_direction = board.sort_direction == 0 ? 1 : 0;
    board.sort_key = key;
    board.pilots_changed->store(true);
}

void click_strip_group(ThreatBoard& board, const StripFilter& group) {
    click_group(board.strip_filter, group);
    board.pilots_changed->store(true);
}

void choose_standing(ThreatBoard& board, Pilot& pilot, const StandingChoice& choice) {
    apply_choice(board.standings, pilot, choice);
    board.pilots_changed->store(true);
}

void clear_board(ThreatBoard& board) {
    board.board.clear();
    forget_comparison(board.arrivals);
    board.pilots_changed->store(true);
}

TableCounts table_counts(const ThreatBoard& board) {
    TableCounts counts{board.board.size(), board.hidden_count, board.store.size(), board.standings.total(), {}};
    if (board.strip_filter) counts.shown = board.shown_count;
    return counts;
}

uint16_t clamp_dimension(float points) {
    if (!(points > 0.0f)) return 0;  // negative, zero or not a number
    if (points >= 65535.0f) return 65535;
    return static_cast<uint16_t>(points);  // cuts the fraction
}

}  // namespace vigilor
