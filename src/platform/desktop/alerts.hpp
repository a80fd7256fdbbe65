#pragma once
// The desktop side of an alert: a notification through the freedesktop notification service
// and a short sound from the freedesktop sound theme, sent as a background job. A missing
// service or sound system is not an error: the job does what it can and ends.
#include <memory>
#include <mutex>
#include <string>

#include "core/view/arrival_alert.hpp"
#include "core/records/jobs.hpp"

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
    DesktopAlerts(std::shared_ptr<JobRunner> jobs, std::shared_ptr<AlertSound> sound);
    ~DesktopAlerts();
    DesktopAlerts(const DesktopAlerts&) = delete;
    DesktopAlerts& operator=(const DesktopAlerts&) = delete;

    // Shows the notification and, with `sound`, plays the sound, in a job of its own.
    void send(AlertMessage message, bool sound);

    struct Notifier;  // libnotify, kept out of this header

private:
    std::shared_ptr<JobRunner> jobs_;
    std::shared_ptr<AlertSound> sound_;
    std::shared_ptr<Notifier> notifier_;  // shared with the jobs under way
};

}  // namespace vigilor
