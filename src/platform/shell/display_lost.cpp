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

void (*words)() = nullptr;
std::atomic<bool> gone{false};

[[noreturn]] void end_here() {
    static bool once = false;  // the last words may touch the display again
    if (!once && words) {
        once = true;
        words();
    }
    std::_Exit(1);
}

int display_gone(Display*) { end_here(); }

// GLFW's wait for events can sleep on a connection whose server has gone without ever
// reading from it, so Xlib never notices. A watcher sees the hang-up on the connection's
// socket (without reading from it) and wakes the frame loop, which then ends the run.
void watch(int fd) {
    while (true) {
        pollfd p{fd, 0, 0};
        if (::poll(&p, 1, 250) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            gone.store(true);
            glfwPostEmptyEvent();
            return;
        }
    }
}

}  // namespace

void on_display_lost(void (*last_words)()) {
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
