// The frame loop as the program runs it, with a thread that wakes it without pause (as the
// clipboard watcher does after each text). Prints "running" once the window is up; when the
// X server goes away, the last words print "saved after N frames" and the process ends
// with status 1. Exits 0 when the window is closed, 1 when it cannot open.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/shell/display_lost.hpp"
#include "platform/shell/window.hpp"

using namespace vigilor;

namespace {

// Frames run, counted here: an unchanged picture is not drawn again, so the window's own count
// of frames drawn says nothing of how often the loop woke.
std::atomic<unsigned long> frames{0};

void last_words() {
    std::printf("saved after %lu frames\n", frames.load());
    std::fflush(stdout);
}

}  // namespace

int main() {
    on_display_lost(last_words);
    WindowOptions options;
    options.title = "wake_on_loss";
    options.icon = {32, 32, std::vector<uint8_t>(32 * 32 * 4, 255)};
    auto window = Window::open(options);
    if (!window) {
        std::fprintf(stderr, "Error: %s\n", window.error().c_str());
        return 1;
    }
    watch_display_connection();
    std::thread([] {
        while (true) {
            Window::wake();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }).detach();
    std::printf("running\n");
    std::fflush(stdout);
    // Each frame takes a while, as a busy one does, so wake-ups also come (and the server
    // goes) while the main thread is away from its connection.
    (*window)->run([] {
        ++frames;
        end_if_display_lost();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    std::_Exit(0);
}
