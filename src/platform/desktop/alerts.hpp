#pragma once
// The desktop side of an alert: a notification through the freedesktop notification service
// and a short sound from the freedesktop sound theme, on a thread of the alerts' own, so an
// alert never waits behind the lookups' background work. A missing service or sound system
// is not an error: the thread does what it can and goes on to the next alert.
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

class DesktopAlerts {
public:
    // Starts the alerts' thread.
    explicit DesktopAlerts(std::shared_ptr<AlertSound> sound);
    // Drops the alerts not yet begun, lets the one under way finish and joins the thread.
    // (The program ends with std::_Exit and never gets here: the thread ends with the process.)
    ~DesktopAlerts();
    DesktopAlerts(const DesktopAlerts&) = delete;
    DesktopAlerts& operator=(const DesktopAlerts&) = delete;

    // Queues the notification and, with `sound`, the sound; returns at once. Alerts are
    // shown in the order they were sent.
    void send(AlertMessage message, bool sound);

    struct Worker;  // the thread, its GLib main loop and libnotify, kept out of this header

private:
    std::shared_ptr<AlertSound> sound_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace vigilor
