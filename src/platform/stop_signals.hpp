#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a service manager, Ctrl+C in a terminal) ask the
// program to stop the way a closed window does, so that it saves first. The handler only
// notes the request; the frame loop, which wakes at least once a second, acts on it.
namespace vigilor {

void catch_stop_signals();
bool stop_requested();

}  // namespace vigilor
