#pragma once
// What the panels need besides the board: fonts and the few actions that reach outside
// the window's drawing (window level, desktop opener, clipboard watcher, alerts).
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/board/board.hpp"
#include "core/intel/chat_message.hpp"
#include "platform/chatlogs/intel_feed.hpp"
#include "platform/shell/fonts.hpp"

namespace vigilor {

// The configuration popup's text fields between frames. Each holds what is being typed and the
// setting's value it was last filled from: a setting changed elsewhere (a file read, another
// field) fills its field again, and typing is kept until the field is left.
struct SettingsEdits {
    std::string folder;         // the chat logs' folder
    std::string folder_seen;
    std::string channels;       // the intel channels, as one line
    std::string channels_seen;
};

struct ViewContext {
    Fonts fonts;
    // ImGui units per point (the window's content scale under X11): every size the panels
    // give in points is multiplied by it, as ImGui's own style sizes are.
    float scale = 1.0f;
    std::function<void(bool)> set_on_top;                 // window level: always on top or normal
    std::function<void(const std::string&)> open_link;    // desktop opener
    std::function<void()> request_help_cursor;            // show the help cursor this frame (call while hovering a help mark)
    // The clipboard watcher: why it cannot work here (the switch then shows disabled, with
    // this as its tooltip), none when it can.
    std::optional<std::string> clipboard_unavailable;
    bool watching_clipboard = false;  // the watcher runs (set each frame)
    // The new texts copied since the last frame (none while the watcher is off).
    std::function<std::vector<std::string>()> clipboard_texts;
    // The chat-log messages read since the last frame (none while intel is off), and how the
    // reading goes, for the configuration popup.
    std::function<std::vector<ChatMessage>()> intel_messages;
    std::function<chatlogs::IntelFeedStatus()> intel_status;
    // Asks the window for the next frame within the given time (an alert waiting for lookups).
    std::function<void(std::chrono::milliseconds)> frame_within;
    // An alert is due: the notification, the sound when asked for, the window's attention.
    std::function<void(const AlertMessage& message, bool sound)> alert;
    // Optional hook for headless tests: the screen rectangle of each clickable widget, by a
    // stable id ("header:Kills", "name:<pilot>", "mark:<pilot>:<n>", "menu:<label>", ...).
    std::function<void(const std::string& id, ImVec2 min, ImVec2 max)> record_widget;
    // The panels' own state between frames, kept with the window's context that owns it (the
    // panels are given the context read-only; their fields write here alone).
    mutable SettingsEdits settings_edits;
};

// The toolbar row inside the "toolbar" panel.
void draw_toolbar(ThreatBoard& board, const ViewContext& view);
// The strip of the Local's groups, between the toolbar and the table, and its height.
void draw_strip(ThreatBoard& board, const ViewContext& view);
float strip_height();
// The intel list between the strip and the table, and its height (0 while it is not shown).
void draw_intel(ThreatBoard& board, const ViewContext& view);
float intel_panel_height(const ThreatBoard& board);
// The map window, drawn only while the configuration's show_map is on.
void draw_map_window(ThreatBoard& board, const ViewContext& view);
// The About window, drawn only while board.about_open is true.
void draw_about(ThreatBoard& board, const ViewContext& view);

}  // namespace vigilor
