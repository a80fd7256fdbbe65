#pragma once
// A frame's values worked out from the board: the rows in order, the strip, the table's rows
// and its counts, the pilots waiting for statistics. They are worked out again only in a frame
// that took a change, so an idle window reads them as they are and costs next to nothing.
#include <array>

#include "core/board/board.hpp"
#include "core/lookup/dispatch.hpp"

namespace vigilor {

// The settings the frame's values read, and only those: the order (arrivals_first), who is
// hidden and counted (show_ignored), the strip (show_local_strip, use_ticker_names) and what the
// table measures its columns from (use_ticker_names, column_state). Every other setting (the
// map's, the intel's, the alerts', the window's, which columns are shown) is read where it is
// drawn or used, so changing it (dragging the map's slider) works nothing out again.
inline constexpr std::array<bool Configuration::*, 5> FRAME_SETTINGS = {
    &Configuration::arrivals_first, &Configuration::show_ignored, &Configuration::show_local_strip,
    &Configuration::use_ticker_names, &Configuration::column_state};

// Whether `a` and `b` differ in any of FRAME_SETTINGS.
bool frame_settings_differ(const Configuration& a, const Configuration& b);

// Whether anything the frame's values read changed since the last call: the flag every writer
// sets (pilots_changed, which this takes), one of FRAME_SETTINGS (compared with the settings of
// the last change), or nothing was worked out yet. Moves board.generation on when so.
bool take_changes(ThreatBoard& board);

// Drops the strip's filter unless the strip shows its group: it would hide pilots with nothing
// on screen to say why (the strip switched off, an empty table, or the group gone from it).
void settle_strip_filter(ThreatBoard& board);

// Every frame after the pastes, before any panel draws: the faction names, then in a frame that
// took a change the standings propagation, display_list, the strip, the filter settled, the
// table's rows and the hidden and shown counts. The statistics count is taken again too while
// the lookups work or a pilot still waits (a claim and a due time move without the flag).
void prepare_frame(ThreatBoard& board, const LookupServices& services);

}  // namespace vigilor
