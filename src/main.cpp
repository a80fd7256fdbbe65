// Vigilor: start-up. Builds the job pool, loads the board and the star map, opens the window
// with the clipboard watcher, the chat logs' reader and the alerts beside it, and runs it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/board/autosave.hpp"
#include "core/board/board.hpp"
#include "core/intel/location.hpp"
#include "core/lookup/endpoints.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "gui/app.hpp"
#include "platform/chatlogs/intel_feed.hpp"
#include "platform/curl_http.hpp"
#include "platform/desktop/alerts.hpp"
#include "platform/desktop/clipboard_feed.hpp"
#include "platform/ico.hpp"
#include "platform/job_pool.hpp"
#include "platform/map_data/embedded_map.hpp"
#include "platform/memory.hpp"
#include "platform/opener.hpp"
#include "platform/scheduler.hpp"
#include "platform/stop_signals.hpp"
#include "platform/shell/display_lost.hpp"
#include "platform/shell/embedded.hpp"
#include "platform/shell/window.hpp"

using namespace vigilor;

namespace {

// The lookups' context: the job pool, HTTP through the scheduler that keeps to the
// services' rules (it follows redirects itself, so curl must not), and the killmails
// kept for the whole run.
LookupServices make_services() {
    LookupServices services;
    // The blocking pool, at most 512 jobs at once; when a paste's lookups are all done, the
    // memory they used goes back to the system.
    services.jobs = std::make_shared<JobPool>(JobPool::DEFAULT_MAX_THREADS, JobPool::DEFAULT_IDLE_LINGER,
                                              release_free_memory);
    services.endpoints = default_endpoints();
    CurlHttpOptions curl;
    curl.follow_redirects = false;
    if (std::string_view(VIGILOR_CA_FILE).size() > 0) curl.ca_file = VIGILOR_CA_FILE;
    services.http = std::make_shared<ScheduledHttpClient>(std::make_shared<CurlHttpClient>(curl),
                                                          services.endpoints);
    services.killmails = std::make_shared<KillmailCache>();
    return services;
}

// The star map the program carries, read at its first use (the intel or the map switched on:
// some 10 ms that a run without them never spends). Null, said once, should it not read.
// Safe from any thread: the chat-log reader's thread asks it too.
const StarMap* star_map() {
    static const std::unique_ptr<const StarMap> map = []() -> std::unique_ptr<const StarMap> {
        auto parsed = StarMap::parse(embedded_star_map());
        if (!parsed) {
            std::fprintf(stderr, "Error: the embedded star map does not read: %s\n", parsed.error().c_str());
            return nullptr;
        }
        return std::make_unique<const StarMap>(std::move(parsed).value());
    }();
    return map.get();
}

// Hands the board the star map once the intel or the map window wants it.
void give_star_map(ThreatBoard& board) {
    if (board.intel.map || !(board.configuration.watch_intel || board.configuration.show_map)) return;
    if (const StarMap* map = star_map()) board.intel.map = std::shared_ptr<const StarMap>(map, [](const StarMap*) {});
}

// The board, for the last words when the display goes away under the frame loop.
ThreatBoard* running_board = nullptr;

void save_before_the_end() {
    if (running_board) board_exit(*running_board);
    std::fflush(stdout);
}

}  // namespace

int main() {
    settle_allocator();
    catch_stop_signals();
    LookupServices services = make_services();

    auto icon = decode_ico(embedded::icon_ico());
    if (!icon) {
        std::fprintf(stderr, "Error: the embedded icon does not decode: %s\n", icon.error().c_str());
        return 1;
    }

    auto board = open_board(".");
    if (!board) {
        std::printf("error: %s\n", board.error().c_str());
        return 1;
    }

    WindowOptions options;
    options.title = "Vigilor v" VIGILOR_VERSION;
    options.icon = std::move(*icon);
    options.width = static_cast<float>(board->configuration.width);
    options.height = static_cast<float>(board->configuration.height);
    options.on_top = board->configuration.on_top;
    board->intel.wake = Window::wake;
    running_board = &*board;
    on_display_lost(save_before_the_end);
    auto window = Window::open(options);
    if (!window) {
        std::fprintf(stderr, "Error: %s\n", window.error().c_str());
        return 1;
    }

    Window& shell = **window;
    watch_display_connection();
    ViewContext view;
    view.set_on_top = [&shell](bool on_top) { shell.set_on_top(on_top); };
    view.open_link = [](const std::string& target) { open_link(target); };
    view.request_help_cursor = [&shell] { shell.request_help_cursor(); };
    view.frame_within = [&shell](std::chrono::milliseconds wait) { shell.next_frame_within(wait); };
    ClipboardFeed clipboard(Window::wake);
    view.clipboard_texts = [&clipboard] { return clipboard.take(); };
    // The chat logs, while "Read intel channels" is on. At start, a Local log is read back to
    // the line that says where its character is, however old.
    chatlogs::KeepOld where_am_i = [](const ChatMessage& message) {
        const StarMap* map = star_map();
        return map && location_change(message.author, message.text, *map).has_value();
    };
    chatlogs::IntelFeed intel_feed(Window::wake, std::move(where_am_i), chatlogs::ChatLogsSearch::from_environment());
    view.intel_messages = [&intel_feed] { return intel_feed.take(); };
    view.intel_status = [&intel_feed] { return intel_feed.status(); };
    DesktopAlerts alerts(theme_sound());
    view.alert = [&alerts, &shell](const AlertMessage& message, bool sound) {
        alerts.send(message, sound);
        shell.request_attention();
    };
    shell.run([&] {
        view.fonts = shell.fonts();  // rebuilt when the window moves to a monitor of another scale
        view.scale = shell.ui_scale();
        end_if_display_lost();
        if (stop_requested()) shell.close();  // a stop signal ends the run like a close
        clipboard.follow(board->configuration.watch_clipboard);  // the switch acts at once
        give_star_map(*board);
        intel_feed.follow(board->intel.map && board->configuration.watch_intel, board->configuration.chat_logs_dir,
                          std::chrono::steady_clock::now());
        view.clipboard_unavailable = clipboard.unavailable();
        view.watching_clipboard = clipboard.watching();
        board_update(*board, view, services);
    });
    clipboard.follow(false);

    shell.hide();
    board_exit(*board);
    // Background lookups may still be running: they are neither awaited nor cancelled.
    // Leave without running destructors under their feet; the system closes the window.
    std::fflush(stdout);
    std::_Exit(0);
}
