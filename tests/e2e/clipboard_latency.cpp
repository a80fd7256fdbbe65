// A timed run, not a unit test: the time from a copy by another client (xclip started with a
// Local of 50 names) to the end of the frame that shows those pilots, in the program's own
// window (GLFW under the X display of $DISPLAY) with the program's own clipboard watcher and
// frame. The lookups go nowhere (every request fails at once), so they cost nothing here.
// Prints every round and the median. Usage: e2e_clipboard_latency [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/board/board.hpp"
#include "gui/app.hpp"
#include "platform/desktop/clipboard_feed.hpp"
#include "platform/ico.hpp"
#include "platform/job_pool.hpp"
#include "platform/shell/embedded.hpp"
#include "platform/shell/window.hpp"

extern char** environ;

using namespace vigilor;
using Clock = std::chrono::steady_clock;

namespace {

class NoNetwork : public HttpClient {
public:
    Result<HttpResponse, HttpError> send(const HttpRequest&) override {
        return Err{HttpError{HttpError::Kind::Request, "no network in this run"}};
    }
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

pid_t spawn_xclip(const std::string& path) {
    std::vector<std::string> args = {"xclip", "-selection", "clipboard", "-quiet", "-i", path};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;  // xclip -quiet talks on its standard output
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "xclip", &quiet, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    const auto dir = std::filesystem::temp_directory_path() / ("clipboard-latency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    // Two Locals of 50 names each, copied in turn, so every copy is new.
    std::vector<std::string> files, first_names;
    for (int local = 0; local < 2; ++local) {
        std::string text;
        for (int i = 0; i < 50; ++i) text += "Pilot " + std::string(1, char('A' + local)) + std::to_string(100 + i) + "\n";
        files.push_back((dir / ("local-" + std::to_string(local))).string());
        std::ofstream(files.back()) << text;
        first_names.push_back("Pilot " + std::string(1, char('A' + local)) + "100");
    }

    LookupServices services;
    services.jobs = std::make_shared<JobPool>();
    services.http = std::make_shared<NoNetwork>();
    services.endpoints = Endpoints{"http://esi.invalid", "http://zkill.invalid", "latency run"};
    auto board = open_board(dir);
    if (!board) return std::fprintf(stderr, "open_board: %s\n", board.error().c_str()), 1;
    board->configuration.alert_on = AlertOn::Off;

    WindowOptions options;
    options.title = "Vigilor latency run";
    auto icon = decode_ico(embedded::icon_ico());
    if (!icon) return std::fprintf(stderr, "icon: %s\n", icon.error().c_str()), 1;
    options.icon = std::move(*icon);
    auto window = Window::open(options);
    if (!window) return std::fprintf(stderr, "window: %s\n", window.error().c_str()), 1;
    Window& shell = **window;

    ClipboardFeed clipboard(Window::wake);
    if (clipboard.unavailable()) return std::fprintf(stderr, "clipboard: %s\n", clipboard.unavailable()->c_str()), 1;
    clipboard.follow(true);
    ViewContext view;
    view.clipboard_texts = [&clipboard] { return clipboard.take(); };

    std::atomic<int> round{-1};               // the round whose copy is awaited
    std::atomic<Clock::rep> copied{0};        // when its xclip was started
    std::atomic<Clock::rep> shown{0};         // when the frame that shows it ended
    std::thread driver([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        pid_t previous = -1;
        for (int r = 0; r < rounds; ++r) {
            shown.store(0);
            copied.store(Clock::now().time_since_epoch().count());
            round.store(r);
            const pid_t pid = spawn_xclip(files[static_cast<std::size_t>(r % 2)]);
            if (previous > 0) ::waitpid(previous, nullptr, 0);  // it ends on losing the clipboard
            previous = pid;
            for (int i = 0; i < 300 && shown.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        if (previous > 0) {
            ::kill(previous, SIGTERM);
            ::waitpid(previous, nullptr, 0);
        }
        round.store(-2);
        shell.close();
        Window::wake();
    });

    std::vector<double> latencies;
    int recorded = -1;
    shell.run([&] {
        view.fonts = shell.fonts();
        view.scale = shell.ui_scale();
        board_update(*board, view, services);
        const int r = round.load();
        if (r < 0 || r == recorded || board->display_list.empty()) return;
        if (board->display_list.front()->read()->name != first_names[static_cast<std::size_t>(r % 2)]) return;
        const auto end = Clock::now();
        latencies.push_back(ms(end - Clock::time_point(Clock::duration(copied.load()))));
        std::printf("round %2d: %.1f ms\n", r + 1, latencies.back());
        recorded = r;
        shown.store(end.time_since_epoch().count());
    });
    driver.join();
    clipboard.follow(false);
    std::filesystem::remove_all(dir);
    if (latencies.empty()) return std::fprintf(stderr, "no copy was shown\n"), 1;
    std::sort(latencies.begin(), latencies.end());
    std::printf("copy to first row drawn, %zu of %d rounds: median %.1f ms, min %.1f ms, max %.1f ms\n",
                latencies.size(), rounds, latencies[latencies.size() / 2], latencies.front(), latencies.back());
    std::fflush(stdout);
    std::_Exit(0);  // lookups still running are not awaited
}
