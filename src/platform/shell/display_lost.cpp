// Kept apart from the rest of the shell: Xlib's header defines macros (None, Status, Bool)
// that clash with the program's own names.
#include "display_lost.hpp"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// From GLFW's native interface (its header would also want the Xrandr headers).
extern "C" Display* glfwGetX11Display(void);

namespace vigilor {
namespace {

// How long a thread other than the main one, stopped by a broken connection inside Xlib,
// waits for the main thread to save and end the process before it ends it unsaved.
constexpr auto MAIN_THREAD_GRACE = std::chrono::seconds(30);

void (*words)() = nullptr;
std::atomic<bool> gone{false};
std::thread::id main_thread;

[[noreturn]] void end_here() {
    static bool once = false;  // the last words may touch the display again
    if (!once && words) {
        once = true;
        words();
    }
    std::_Exit(1);
}

// Xlib's handler for a broken connection must not return (Xlib would exit the process from
// whatever thread it runs on). On the main thread it ends the run; on any other it signals
// and waits: the main thread, at its next frame at the latest, saves and ends the process.
int display_gone(Display*) {
    if (std::this_thread::get_id() == main_thread) end_here();
    gone.store(true);
    std::this_thread::sleep_for(MAIN_THREAD_GRACE);
    std::_Exit(1);
}

// GLFW's wait for events can sleep on a connection whose server has gone without ever
// reading from it, so Xlib never notices. A watcher sees the hang-up on the connection's
// socket (without reading from it) and only signals: it makes no Xlib call, whose error
// handler would then run here. The frame loop, which waits at most a second for events,
// sees the signal before its next frame and ends the run.
void watch(int fd) {
    while (true) {
        pollfd p{fd, 0, 0};
        if (::poll(&p, 1, 250) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            gone.store(true);
            return;
        }
    }
}

}  // namespace

void on_display_lost(void (*last_words)()) {
    main_thread = std::this_thread::get_id();
    words = last_words;
    XSetIOErrorHandler(display_gone);
}

void watch_display_connection() {
    if (Display* display = glfwGetX11Display()) std::thread(watch, ConnectionNumber(display)).detach();
}

void end_if_display_lost() {
    if (gone.load()) end_here();
}

}  // namespace vigilor
