#pragma once
// The frame loop's sleep between frames, and its wake-up from other threads. A wake-up is a
// write to an eventfd that the sleeping loop polls beside the X connection: it makes no
// Xlib call, so a thread that wakes the loop can never hold Xlib's lock on the window's
// connection (nor meet a broken connection there) while the main thread needs it to save
// and end the run.
#include <chrono>

namespace vigilor {

// Any thread, at any time: the loop's current or next sleep ends at once.
void wake_frame_loop();

// The main thread: sleeps until the window system has events for the program, a wake-up
// came, or `limit` passed. The events themselves are then read by glfwPollEvents.
void wait_for_events(std::chrono::milliseconds limit);

}  // namespace vigilor
