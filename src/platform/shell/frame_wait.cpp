// Kept apart from the rest of the shell: Xlib's header defines macros (None, Status, Bool)
// that clash with the program's own names.
#include "frame_wait.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// From GLFW's native interface (its header would also want the Xrandr headers).
extern "C" Display* glfwGetX11Display(void);

namespace vigilor {
namespace {

// Made on first use and kept open until the process ends, so a late wake-up from a thread
// that outlives the window still writes to a descriptor of its own.
int wake_fd() {
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

}  // namespace

void wake_frame_loop() {
    const int fd = wake_fd();
    const std::uint64_t one = 1;
    // Fails only without a descriptor: the loop then wakes within its limit all the same.
    [[maybe_unused]] const auto n = fd >= 0 ? ::write(fd, &one, sizeof one) : 0;
}

void wait_for_events(std::chrono::milliseconds limit) {
    Display* display = glfwGetX11Display();
    if (!display || wake_fd() < 0) {  // not on X11: GLFW's own wait (wake-ups wait for the limit)
        glfwWaitEventsTimeout(static_cast<double>(limit.count()) / 1000.0);
        return;
    }
    // Events Xlib has already read from the socket would not wake the poll below; XPending
    // also sends what the program wrote before it sleeps. Both on the main thread, whose
    // broken connection ends the run through the display-loss handler.
    if (XPending(display) > 0) return;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(limit.count())) <= 0) return;  // the limit, or a signal
    if ((fds[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read(wake_fd(), &count, sizeof count);
    }
}

}  // namespace vigilor
