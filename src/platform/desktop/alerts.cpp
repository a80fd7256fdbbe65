#include "alerts.hpp"

#include <canberra.h>
#include <libnotify/notify.h>

#include <cstring>

namespace vigilor {
namespace {

struct ContextFree {
    void operator()(ca_context* context) const { ca_context_destroy(context); }
};

class CanberraSound final : public AlertSound {
public:
    void play() override {
        std::lock_guard lock(mutex_);
        if (!context_) {
            ca_context* made = nullptr;
            if (ca_context_create(&made) != CA_SUCCESS) return;  // no sound system: silence
            context_.reset(made);
            ca_context_change_props(made, CA_PROP_APPLICATION_NAME, "Vigilor", CA_PROP_APPLICATION_ID,
                                    "org.example.vigilor", nullptr);
        }
        ca_context_play(context_.get(), 0, CA_PROP_EVENT_ID, "dialog-warning", CA_PROP_EVENT_DESCRIPTION,
                        "Threats arrived in Local", nullptr);
    }

private:
    std::mutex mutex_;
    std::unique_ptr<ca_context, ContextFree> context_;
};

struct ObjectUnref {
    void operator()(NotifyNotification* n) const { g_object_unref(n); }
};
struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct CharsFree {
    void operator()(gchar* text) const { g_free(text); }
};

// Whether the service reads markup in the body (then <, > and & must be escaped).
bool reads_markup() {
    GList* caps = notify_get_server_caps();
    bool markup = false;
    for (GList* c = caps; c; c = c->next)
        if (std::strcmp(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
    g_list_free_full(caps, g_free);
    return markup;
}

}  // namespace

// libnotify's calls are made one at a time, from whichever job runs them.
struct DesktopAlerts::Notifier {
    std::mutex mutex;
    bool initialised = false;

    void show(const AlertMessage& message) {
        std::lock_guard lock(mutex);
        if (!initialised) initialised = notify_init("Vigilor");
        if (!initialised) return;
        std::string body = message.body;
        if (reads_markup()) {
            std::unique_ptr<gchar, CharsFree> escaped(g_markup_escape_text(body.c_str(), -1));
            body = escaped.get();
        }
        std::unique_ptr<NotifyNotification, ObjectUnref> n(
            notify_notification_new(message.title.c_str(), body.c_str(), "dialog-warning"));
        if (!n) return;
        notify_notification_set_urgency(n.get(), NOTIFY_URGENCY_CRITICAL);
        notify_notification_set_category(n.get(), "im.received");
        GError* raw = nullptr;
        notify_notification_show(n.get(), &raw);  // no service: an error, and nothing else to do
        std::unique_ptr<GError, ErrorFree> error(raw);
    }

    ~Notifier() {
        if (initialised) notify_uninit();
    }
};

std::shared_ptr<AlertSound> theme_sound() { return std::make_shared<CanberraSound>(); }

DesktopAlerts::DesktopAlerts(std::shared_ptr<JobRunner> jobs, std::shared_ptr<AlertSound> sound)
    : jobs_(std::move(jobs)), sound_(std::move(sound)), notifier_(std::make_shared<Notifier>()) {}

DesktopAlerts::~DesktopAlerts() = default;

void DesktopAlerts::send(AlertMessage message, bool sound) {
    auto job = [notifier = notifier_, player = sound ? sound_ : nullptr, message = std::move(message)] {
        if (player) player->play();
        notifier->show(message);
    };
    if (jobs_) {
        jobs_->submit(std::move(job));
    } else {
        job();
    }
}

}  // namespace vigilor
