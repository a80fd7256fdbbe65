/*
 * Turns the three signals into one flag that the handler sets and stop_requested() reads; nothing
 * here clears it, so a request stays.
 */
#include "stop_signals.hpp"

#include <atomic>
#include <csignal>

namespace vigilor {
namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void note_stop(int) { requested.store(true); }

}  // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

bool stop_requested() { return requested.load(); }

}  // namespace vigilor
