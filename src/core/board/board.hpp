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

#include "core/board/intel_board.hpp"
#include "core/paste/arrivals.hpp"
#include "core/records/caches.hpp"
#include "core/records/configuration.hpp"
#include "core/lookup/affiliation_memory.hpp"
#include "core/lookup/dispatch.hpp"
#include "core/view/cells.hpp"
#include "core/view/local_strip.hpp"
#include "core/view/map_view.hpp"
#include "core/view/table_model.hpp"
#include "core/view/toolbar_model.hpp"
#include "core/records/pilot.hpp"
#include "core/records/result.hpp"
#include "core/store/save_queue.hpp"
#include "core/store/save_state.hpp"
#include "core/records/standings.hpp"
#include "core/paste/store_index.hpp"
#include "core/view/arrival_alert.hpp"
#include "core/paste/recognise.hpp"

namespace vigilor {

// What the standings propagation keeps between frames (see propagate_standings).
struct PropagationState {
    std::vector<PilotHandle> dispatched;  // every pilot handed to the lookups in this run
    std::unordered_set<const Locked<Pilot>*> dispatched_index;
    std::optional<StandingMap> synced_corporations;  // the maps as of the last pass
    std::optional<StandingMap> synced_alliances;
    std::optional<StandingMap> synced_pilots;
    // The store's pilots by corp_name and by alliance_name, taken at the first pass.
    std::unordered_map<std::string, std::vector<PilotHandle>> by_corporation;
    std::unordered_map<std::string, std::vector<PilotHandle>> by_alliance;
};

struct ThreatBoard {
    std::filesystem::path data_dir = ".";
    PilotMap store;
    PilotMap board;
    std::vector<PilotHandle> display_list;
    // Set by every writer of what a frame shows: the lookups (pilots, from their threads), the
    // menus (standings), the header and strip clicks, a paste and a clear. Taken once a frame by
    // take_changes; the settings are compared there instead.
    ChangedFlag pilots_changed = std::make_shared<std::atomic<bool>>(false);
    // Moves on in every frame that took a change; the values worked out from the board for the
    // frame (display_list, strip, table_rows, the counts) are those of the latest one.
    uint64_t generation = 0;
    std::optional<Configuration> configuration_seen;  // the settings the frame's values follow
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
    SaveFailures save_failures;  // files whose latest save failed; marked in the toolbar
    AutoSave autosave;           // when the next automatic save is due (autosave.hpp)
    // Writes the files in the background; shared by copies of the board.
    std::shared_ptr<SaveQueue> saves = std::make_shared<SaveQueue>();
    // The strip's group whose pilots alone the table shows; none: everyone. It holds only while
    // the strip shows it (see settle_strip_filter) and a new paste drops it.
    std::optional<StripFilter> strip_filter;
    // The strip of display_list; empty while it is not shown (switched off or an empty table).
    LocalStrip strip;
    // The pilots of display_list the table draws, in its order: those not hidden as ignored,
    // and while a filter is on, those of its group.
    std::vector<PilotHandle> table_rows;
    // The widest content of the table's columns, as the table last measured table_rows.
    ColumnMeasures column_measures;
    // While a filter is on: the table's pilots it shows (the size of table_rows).
    std::size_t shown_count = 0;
    // The table's pilots still waiting for their statistics.
    std::size_t statistics_waiting = 0;
    // The factions' names, copied from the lookups once ESI gave them (for the table and the
    // strip, which must not take a further lock while a row's pilot is locked).
    FactionNames faction_names;
    // The alert of the latest pastes with arrivals, waiting for their affiliations.
    std::optional<PendingAlert> pending_alert;
    // What the chat logs tell: the characters' systems, the intel reports and their alerts.
    IntelBoard intel;
    // The map window: whom it follows, where it is centred, its latest layout.
    MapViewState map_view;
};

// Loads the settings and the store files from `dir`; fails only when the default settings
// could not be written.
Result<ThreatBoard, std::string> open_board(const std::filesystem::path& dir);

// First thing every frame: copies the standings into every pilot of the store (corporation
// and alliance entries, and the personal entries of the pilots the standings name).
void propagate_standings(ThreatBoard& board);

// For each paste of a frame: recognition, then on acceptance the board is replaced and the
// lookups start. Returns whether the paste was accepted. A paste holding one of the player's
// characters that moved since its last paste is a new Local (pasted_new_local): compared with
// no earlier one, and its alert is about every threat in it. A text read from the clipboard by
// itself is recognised as PasteSource::Clipboard.
bool handle_paste(ThreatBoard& board, std::string_view text, const LookupServices& services,
                  PasteSource source = PasteSource::Command);

// An arrival's affiliation is settled for the Local's alert: its names are in and, given ESI's
// affiliation answers of this run, they are those of the answer (a pilot known from an
// earlier run may have changed corporation since).
bool affiliation_settled(const Pilot& pilot, const AffiliationMemory* answers);

// Hands `pilots` (in name order) to the lookups, as an accepted paste does with its own; they
// set `changed` (by default pilots_changed) as they learn.
void dispatch_pilots(ThreatBoard& board, std::vector<PilotHandle> pilots, const LookupServices& services,
                     ChangedFlag changed = nullptr);

// Rebuilds display_list from the board and sorts it; with arrivals_first the arrived pilots
// come first (prepare_frame calls it in a frame that took a change).
void rebuild_display_list(ThreatBoard& board);

// Every frame until they are known: the factions' names the lookups learned (a change when
// they come).
void take_faction_names(ThreatBoard& board, const LookupServices& services);

// A primary click on a sortable header: flips the direction, takes the key, asks for a re-sort.
void click_header(ThreatBoard& board, uint8_t key);

// A click on a group of the strip: shows only its pilots, or everyone again when it was the
// one shown (from the next frame on).
void click_strip_group(ThreatBoard& board, const StripFilter& group);

// A standing picked in a menu of the table or the strip, applied through `pilot` (write-locked
// by the caller), shown from the next frame on.
void choose_standing(ThreatBoard& board, Pilot& pilot, const StandingChoice& choice);

// "➖ Clear": empties the board; the pilots stay in the store, and the board of the latest
// paste stays remembered for the next paste's arrivals and departures.
void clear_board(ThreatBoard& board);
// The toolbar's counts of the board.
TableCounts table_counts(const ThreatBoard& board);

// Converts a content size in points to the stored u16: fractions cut, clamped to 0..65535.
uint16_t clamp_dimension(float points);

}  // namespace vigilor
