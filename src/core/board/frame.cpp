/*
 * Works out what one frame draws from the board and does the heavy part only when something
 * changed. prepare_frame drives it: take_changes decides, then the strip is built from
 * display_list, the filter is checked against that strip, and the rows are picked with the filter
 * that is left, so these steps must keep their order. Between frames the state lives on the board,
 * in pilots_changed and configuration_seen.
 */
#include "core/board/frame.hpp"

#include <initializer_list>

#include "core/lookup/refresh_claims.hpp"

namespace vigilor {
namespace {

// The rows the table draws and the counts the toolbar shows, over the whole of display_list.
void choose_table_rows(ThreatBoard& board) {
    const bool show_ignored = board.configuration.show_ignored;
    board.table_rows.clear();
    uint64_t hidden = 0;
    for (const PilotHandle& handle : board.display_list) {
        auto pilot = handle->read();
        if (is_hidden(*pilot, show_ignored)) {  // counted over the whole table
            ++hidden;
            continue;
        }
        // A pilot dropped here enters neither count: of ten pilots with two hidden and three of
        // the rest in the filtered group, hidden_count is 2 and shown_count is 3.
        if (board.strip_filter && !in_group(*pilot, *board.strip_filter)) continue;  // another group's
        board.table_rows.push_back(handle);
    }
    board.hidden_count = hidden;
    board.shown_count = board.table_rows.size();
}

bool strip_shown(const ThreatBoard& board) {
    return board.configuration.show_local_strip && !board.display_list.empty();
}

}  // namespace

bool frame_settings_differ(const Configuration& a, const Configuration& b) {
    for (bool Configuration::*setting : FRAME_SETTINGS)
        if (a.*setting != b.*setting) return true;
    return false;
}

bool take_changes(ThreatBoard& board) {
    // The exchange reads and clears the flag in one step, before the pilots are read, so a change
    // flagged while this frame works is kept for the next one.
    bool changed = board.pilots_changed->exchange(false);
    if (!board.configuration_seen || frame_settings_differ(*board.configuration_seen, board.configuration)) {
        board.configuration_seen = board.configuration;
        changed = true;
    }
    if (changed) ++board.generation;
    return changed;
}

void settle_strip_filter(ThreatBoard& board) {
    if (!board.strip_filter) return;
    // The key may stand in either list, and one match keeps the filter.
    for (const auto* list : {&board.strip.groups, &board.strip.militias})
        for (const StripGroup& group : *list)
            if (group.key == *board.strip_filter) return;
    board.strip_filter.reset();
}

void prepare_frame(ThreatBoard& board, const LookupServices& services) {
    take_faction_names(board, services);
    const bool changed = take_changes(board);
    if (changed) {
        propagate_standings(board);
        rebuild_display_list(board);
        const Configuration& cfg = board.configuration;
        board.strip = strip_shown(board) ? build_local_strip(board.display_list, board.standings, cfg.use_ticker_names,
                                                             cfg.show_ignored, board.faction_names)
                                         : LocalStrip{};
        settle_strip_filter(board);
        choose_table_rows(board);
    }
    const bool lookups_busy = services.jobs && services.jobs->busy();
    if (!services.memory) {
        board.statistics_waiting = 0;
    } else if (changed || lookups_busy || board.statistics_waiting > 0) {
        board.statistics_waiting = waiting_for_statistics(board.display_list, services.memory->refreshes, Timestamp::now());
    }
}

}  // namespace vigilor
