#pragma once
// When the connection to the X server breaks (a logout, the server gone), Xlib ends the
// process at once. This lets the program do its last work first: `last_words` runs on the
// main thread only (inside a window call, or before the next frame), then the process ends
// with status 1. Any other thread that notices only signals: the watcher of the connection
// never calls Xlib, and a thread whose Xlib call hit the broken connection waits there for
// the main thread to end the process.
namespace vigilor {

// Call on the main thread before the window opens, so that a loss during the start is covered too.
void on_display_lost(void (*last_words)());
// Call once the window is open: watches its connection for a hang-up.
void watch_display_connection();

// Called by the frame loop before each frame: runs the last words and ends the process when
// the connection was seen to break while the loop slept.
void end_if_display_lost();

}  // namespace vigilor
