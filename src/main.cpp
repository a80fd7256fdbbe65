// Vigilor: start-up. Builds the job pool, loads the board, opens the window and runs it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/board.hpp"
#include "core/endpoints.hpp"
#include "gui/app.hpp"
#include "platform/curl_http.hpp"
#include "platform/ico.hpp"
#include "platform/job_pool.hpp"
#include "platform/opener.hpp"
#include "platform/shell/embedded.hpp"
#include "platform/shell/window.hpp"

using namespace vigilor;

namespace {

LookupServices make_services() {
    LookupServices services;
    services.jobs = std::make_shared<JobPool>();  // blocking pool, at most 512 jobs at once
    services.http = std::make_shared<CurlHttpClient>();
    services.endpoints = default_endpoints();
    return services;
}

}  // namespace

int main() {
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
    auto window = Window::open(options);
    if (!window) {
        std::fprintf(stderr, "Error: %s\n", window.error().c_str());
        return 1;
    }

    Window& shell = **window;
    ViewContext view;
    view.fonts = shell.fonts();
    view.set_on_top = [&shell](bool on_top) { shell.set_on_top(on_top); };
    view.open_link = [](const std::string& target) { open_link(target); };
    view.request_help_cursor = [&shell] { shell.request_help_cursor(); };
    shell.run([&] { board_update(*board, view, services); });

    shell.hide();
    board_exit(*board);
    // Background lookups may still be running: they are neither awaited nor cancelled.
    // Leave without running destructors under their feet; the system closes the window.
    std::fflush(stdout);
    std::_Exit(0);
}
