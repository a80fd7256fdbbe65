#pragma once
// The board: the one application object behind the main window, owned by the main thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/paste/arrivals.hpp"
#include "core/records/caches.hpp"
#include "core/records/configuration.hpp"
#include "core/lookup/dispatch.hpp"
#include "core/view/local_strip.hpp"
#include "core/view/toolbar_model.hpp"
#include "core/records/pilot.hpp"
#include "core/records/result.hpp"
#include "core/store/save_queue.hpp"
#include "core/store/save_state.hpp"
#include "core/records/standings.hpp"
#include "core/paste/store_index.hpp"

namespace vigilor {

// What the standings propagation keeps between frames (see propagate_standings).
struct PropagationState {
    std::vector<PilotHandle> dispatched;  // every pilot handed to the lookups in this run
    std::unordered_set<const Locked<Pilot>*> dispatched_index;
    std::optional<StandingMap> synced_corporations;  // the maps as of the last pass
    std::optional<StandingMap> synced_alliances;
    // The store's pilots by corp_name and by alliance_name, taken at the first pass.
    std::unordered_map<std::string, std::vector<PilotHandle>> by_corporation;
    std::unordered_map<std::string, std::vector<PilotHandle>> by_alliance;
};

struct ThreatBoard {
    std::filesystem::path data_dir = ".";
    PilotMap store;
    PilotMap board;
    std::vector<PilotHandle> display_list;
    ChangedFlag pilots_changed = std::make_shared<std::atomic<bool>>(false);
    uint8_t sort_key = 0;
    uint8_t sort_direction = 0;
    Standings standings;
    SharedCorporationMap corporation_cache = make_shared_locked<CorporationMap>();
    SharedAllianceMap alliance_cache = make_shared_locked<AllianceMap>();
    SharedShipMap ship_cache = make_shared_locked<ShipMap>();
    uint64_t hidden_count = 0;
    std::optional<std::pair<float, float>> content_size;
    Configuration configuration;
    bool about_open = false;
    PropagationState propagation;
    StoreIndex store_index;  // follows `store` for recognition
    PasteMemory arrivals;    // who came and went with the latest paste
    bool arrivals_first_shown = false;  // the arrivals_first setting display_list was built with
    SaveFailures save_failures;  // files whose latest save failed; marked in the toolbar
    AutoSave autosave;           // when the next automatic save is due (autosave.hpp)
    // Writes the files in the background; shared by copies of the board.
    std::shared_ptr<SaveQueue> saves = std::make_shared<SaveQueue>();
    // The strip's group whose pilots alone the table shows; none: everyone.
    std::optional<StripFilter> strip_filter;
    // The table's pilots still waiting for their statistics, counted each frame.
    std::size_t statistics_waiting = 0;
};

// Loads the settings and the store files from `dir`; fails only when the default settings
// could not be written.
Result<ThreatBoard, std::string> open_board(const std::filesystem::path& dir);

// First thing every frame: copies corporation and alliance standings into every pilot of the
// store.
void propagate_standings(ThreatBoard& board);

// For each paste of a frame: recognition, then on acceptance the board is replaced and the
// lookups start. Returns whether the paste was accepted.
bool handle_paste(ThreatBoard& board, std::string_view text, const LookupServices& services);

// Every frame after the pastes: when pilots_changed is set (or the arrivals_first setting
// changed), rebuild display_list from the board and sort it; with arrivals_first the arrived
// pilots come first.
void rebuild_display_list(ThreatBoard& board);

// A primary click on a sortable header: flips the direction, takes the key, asks for a re-sort.
void click_header(ThreatBoard& board, uint8_t key);

// "➖ Clear": empties the board; the pilots stay in the store, and the board of the latest
// paste stays remembered for the next paste's arrivals and departures.
void clear_board(ThreatBoard& board);
// The toolbar's counts of the board.
TableCounts table_counts(const ThreatBoard& board);

// Converts a content size in points to the stored u16: fractions cut, clamped to 0..65535.
uint16_t clamp_dimension(float points);

}  // namespace vigilor
