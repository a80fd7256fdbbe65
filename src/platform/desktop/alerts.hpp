#pragma once
// The desktop side of an alert: a notification through the freedesktop notification service
// (on the session bus) and a short sound from the freedesktop sound theme, on a thread of the
// alerts' own, so an alert never waits behind the lookups' background work. A missing service
// or sound system is not an error: the thread does what it can and goes on to the next alert.
//
// The sound plays at once. The notification is asked of the service one at a time, and only
// once the service answered a question about what it shows: a service that hangs is never
// handed a notification it would show once it answers, long after the fact. Meanwhile the
// alerts wait, the oldest dropped past `waiting_max`, and each dropped once `stale_after` has
// passed since it was sent. Should the service show one anyway and answer that late, it is
// closed again at once.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/view/arrival_alert.hpp"

namespace vigilor {

// Plays the alert's sound; the tests put their own in its place.
class AlertSound {
public:
    virtual ~AlertSound() = default;
    virtual void play() = 0;
};

// The sound theme's "dialog-warning" through libcanberra (PulseAudio or ALSA).
std::shared_ptr<AlertSound> theme_sound();

struct AlertQueueLimits {
    std::size_t waiting_max = 8;                     // alerts waiting for the service
    std::chrono::milliseconds stale_after{30'000};   // an alert not shown by then never is
    std::chrono::milliseconds answer_within{10'000};  // the service's answer to the question first
};

class DesktopAlerts {
public:
    // Starts the alerts' thread. `clock` tells the time (the tests' own moves faster).
    explicit DesktopAlerts(std::shared_ptr<AlertSound> sound, AlertQueueLimits limits = {},
                           std::function<AlertClock::time_point()> clock = AlertClock::now);
    // Drops the alerts not yet shown, lets go of the service's answers still awaited and joins
    // the thread. (The program ends with std::_Exit and never gets here: the thread ends with
    // the process.)
    ~DesktopAlerts();
    DesktopAlerts(const DesktopAlerts&) = delete;
    DesktopAlerts& operator=(const DesktopAlerts&) = delete;

    // Queues the notification and, with `sound`, the sound; returns at once. Notifications are
    // shown in the order they were sent.
    void send(AlertMessage message, bool sound);

    // The alerts sent whose notification was neither asked of the service nor dropped.
    std::size_t waiting() const;

    struct Worker;  // the thread, its GLib main loop and its calls to the service, kept out of this header

private:
    std::unique_ptr<Worker> worker_;
};

}  // namespace vigilor
