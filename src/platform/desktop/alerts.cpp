#include "alerts.hpp"

#include <canberra.h>
#include <libnotify/notify.h>

#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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
struct ContextUnref {
    void operator()(GMainContext* c) const { g_main_context_unref(c); }
};
struct LoopUnref {
    void operator()(GMainLoop* l) const { g_main_loop_unref(l); }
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

// libnotify, used on the alerts' thread alone.
class Notifier {
public:
    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;
    ~Notifier() {
        if (initialised_) notify_uninit();
    }

    void show(const AlertMessage& message) {
        if (!initialised_) initialised_ = notify_init("Vigilor");
        if (!initialised_) return;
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

private:
    bool initialised_ = false;
};

}  // namespace

// The alerts' thread runs a GLib main loop on a context of its own; an alert is queued and
// the loop woken to run what is queued, in the order sent.
//
// The loop is there for libnotify's sake as much as for the queue. libnotify talks to the
// service through one GDBusProxy, made on the thread of the first call and subscribed to
// the service's signals (NotificationClosed, ActionInvoked) for as long as it lives. GDBus
// delivers each such signal as a source on the main context that was the thread's default
// when the proxy was made, and frees it only once that context dispatches it. Unreferencing
// each notification does not help (the subscription is the proxy's, not the notification's);
// in a program with no GLib main loop, the default context is never run, and a signal for
// every notification ever closed would be kept until the end. Here the proxy is made on
// this thread with this context as its default, so the loop below dispatches every signal
// as it comes, and nothing is left waiting on the program's default context.
struct DesktopAlerts::Worker {
    using Job = std::function<void()>;

    std::unique_ptr<GMainContext, ContextUnref> context{g_main_context_new()};
    std::unique_ptr<GMainLoop, LoopUnref> loop{g_main_loop_new(context.get(), FALSE)};
    std::mutex mutex;  // guards `jobs` and `stopping`
    std::deque<Job> jobs;
    bool stopping = false;
    Notifier* notifier = nullptr;  // lives on the thread's stack, used on the thread only
    std::thread thread;

    Worker() : thread([this] { run(); }) {}

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            jobs.clear();  // not begun: dropped
        }
        wake();  // a source, run by the loop itself (a quit before the loop runs would be lost)
        thread.join();
    }

    void run() {
        g_main_context_push_thread_default(context.get());
        {
            Notifier n;
            notifier = &n;
            g_main_loop_run(loop.get());
            notifier = nullptr;
        }
        // Letting go of libnotify ends the proxy's subscriptions, whose data GDBus frees from
        // sources on this context: run them before the context goes.
        while (g_main_context_iteration(context.get(), FALSE)) {
        }
        g_main_context_pop_thread_default(context.get());
    }

    void queue(Job job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake();
    }

    void wake() {
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, drain, this, nullptr);
        g_source_attach(source, context.get());
        g_source_unref(source);
    }

    // On the thread: runs the queued jobs one by one, outside the lock; quits when stopping.
    static gboolean drain(gpointer data) {
        auto* self = static_cast<Worker*>(data);
        while (true) {
            Job job;
            {
                std::lock_guard lock(self->mutex);
                if (self->stopping) {
                    g_main_loop_quit(self->loop.get());
                    return G_SOURCE_REMOVE;
                }
                if (self->jobs.empty()) return G_SOURCE_REMOVE;
                job = std::move(self->jobs.front());
                self->jobs.pop_front();
            }
            job();
        }
    }
};

std::shared_ptr<AlertSound> theme_sound() { return std::make_shared<CanberraSound>(); }

DesktopAlerts::DesktopAlerts(std::shared_ptr<AlertSound> sound)
    : sound_(std::move(sound)), worker_(std::make_unique<Worker>()) {}

DesktopAlerts::~DesktopAlerts() = default;

void DesktopAlerts::send(AlertMessage message, bool sound) {
    worker_->queue([worker = worker_.get(), player = sound ? sound_ : nullptr, message = std::move(message)] {
        if (player) player->play();
        worker->notifier->show(message);
    });
}

}  // namespace vigilor
