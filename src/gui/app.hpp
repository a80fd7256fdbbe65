#pragma once
// One frame of the main window: the board's per-frame steps around the panels.
#include <optional>
#include <string>
#include <string_view>

#include "core/board/board.hpp"
#include "core/lookup/dispatch.hpp"
#include "view.hpp"

namespace vigilor {

// Runs inside an ImGui frame: content size, theme, About window, the chat logs' messages,
// paste (by Ctrl+V, then the texts of the watched clipboard), the alerts when due, the frame's
// values (prepare_frame: worked out again only after a change), the survey of the table's rows,
// then the "toolbar" panel along the top, the strip, the intel list and the table panel below
// them. The shell asks for the next frame within a second.
void board_update(ThreatBoard& board, const ViewContext& view, const LookupServices& services);

// The paste command of this frame: Ctrl+V pressed outside a text field with text on the
// clipboard, with "\r\n" turned into "\n". Nothing when there was no paste or the clipboard
// was empty or longer than MAX_PASTE_BYTES.
std::optional<std::string> take_paste();

// When the waiting alert is due: its message (if any arrival is a threat) goes to view.alert.
void alert_when_due(ThreatBoard& board, const ViewContext& view, const LookupServices& services);

// "\r\n" → "\n"; a lone "\r" stays.
std::string unify_line_breaks(std::string_view text);

}  // namespace vigilor
