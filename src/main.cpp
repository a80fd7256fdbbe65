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
#include "core/lookup/endpoints.hpp"
#include "core/lookup/killmail_cache.hpp"
#include "gui/app.hpp"
#include "platform/chatlogs/intel_source.hpp"
#include "platform/curl_http.hpp"
#include "platform/desktop/alerts.hpp"
#include "platform/desktop/clipboard_feed.hpp"
#include "platform/ico.hpp"
#include "platform/job_pool.hpp"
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
    // The star map, read when the intel or the map window is first switched on, and the chat
    // logs while "Read intel channels" is on.
    chatlogs::IntelSource intel(Window::wake, chatlogs::ChatLogsSearch::from_environment());
    view.intel_messages = [&intel] { return intel.take(); };
    view.intel_status = [&intel] { return intel.status(); };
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
        intel.follow(*board, std::chrono::steady_clock::now());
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
