#pragma once
// When the connection to the X server breaks (a logout, the server gone), Xlib ends the
// process at once. This lets the program do its last work first: `last_words` runs on the
// thread that noticed (the main thread, inside a window call between frames), then the
// process ends with status 1.
namespace vigilor {

// Call before the window opens, so that a loss during the start is covered too.
void on_display_lost(void (*last_words)());
// Call once the window is open: watches its connection for a hang-up.
void watch_display_connection();

// Called by the frame loop before each frame: runs the last words and ends the process when
// the connection was seen to break while the loop slept.
void end_if_display_lost();

}  // namespace vigilor
