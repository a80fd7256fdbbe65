#include "alerts.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace vigilor {
namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* SERVICE_PATH = "/org/freedesktop/Notifications";

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct CharsFree {
    void operator()(gchar* text) const { g_free(text); }
};
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
struct ContextUnref {
    void operator()(GMainContext* c) const { g_main_context_unref(c); }
};
struct LoopUnref {
    void operator()(GMainLoop* l) const { g_main_loop_unref(l); }
};

// What a failed call to the service says about it.
enum class Failure : uint8_t {
    Stopping,   // cancelled: the alerts are going
    NoAnswer,   // it did not answer in time: it hangs (or is still starting)
    NoService,  // there is no bus, or nobody owns the name and nothing starts it
    Refused,    // it is there and answered with an error
};

Failure failure_of(const GError* error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return Failure::Stopping;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT))
        return Failure::NoAnswer;
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) || !g_dbus_error_is_remote_error(error))
        return Failure::NoService;
    return Failure::Refused;
}

// Whether the service's answer to GetCapabilities lists "body-markup" (then <, > and & in the
// body must be escaped).
bool reads_markup(GVariant* capabilities) {
    GVariantIter* names = nullptr;
    g_variant_get(capabilities, "(as)", &names);
    bool markup = false;
    const gchar* name = nullptr;
    while (g_variant_iter_loop(names, "&s", &name))
        if (g_str_equal(name, "body-markup")) markup = true;
    g_variant_iter_free(names);
    return markup;
}

// The arguments of Notify: critical, a chat message's category, the warning icon, the
// service's own display time.
GVariant* notify_arguments(const AlertMessage& message, bool markup) {
    std::string body = message.body;
    if (markup) body = std::unique_ptr<gchar, CharsFree>(g_markup_escape_text(body.c_str(), -1)).get();
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(2));
    g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("im.received"));
    g_variant_builder_add(&hints, "{sv}", "sender-pid", g_variant_new_int64(getpid()));
    return g_variant_new("(susssasa{sv}i)", "Vigilor", 0u, "dialog-warning", message.title.c_str(), body.c_str(),
                         &actions, &hints, -1);
}

}  // namespace

// The alerts' thread runs a GLib main loop on a context of its own. An alert is queued and the
// loop woken; the calls to the service go out from this thread without blocking it, and their
// answers come back to it as sources on that context. So a service that hangs holds up no
// alert's sound and no program thread, and the answers (or the failures) are handled in turn.
//
// Nothing here subscribes to the service's signals (NotificationClosed, ActionInvoked), so
// none is ever delivered to this process on their account, to be kept on a main context that
// no loop runs.
struct DesktopAlerts::Worker {
    struct Queued {
        AlertMessage message;
        AlertClock::time_point due;
    };
    // A Notify call out, as its callback gets it.
    struct NotifyCall {
        Worker* worker;
        AlertClock::time_point due;
        std::uint64_t serial;
    };

    const std::shared_ptr<AlertSound> sound;
    const AlertQueueLimits limits;
    const std::function<AlertClock::time_point()> clock;

    mutable std::mutex mutex;  // guards `waiting`, `sounds_due` and `stopping`
    std::deque<Queued> waiting;
    std::size_t sounds_due = 0;
    bool stopping = false;

    // On the thread alone.
    std::unique_ptr<GMainContext, ContextUnref> context{g_main_context_new()};
    std::unique_ptr<GMainLoop, LoopUnref> loop{g_main_loop_new(context.get(), FALSE)};
    std::unique_ptr<GCancellable, ObjectUnref> cancel{g_cancellable_new()};
    std::unique_ptr<GDBusConnection, ObjectUnref> bus;
    int calls_out = 0;                                   // calls whose callback is still to run
    bool asking = false;                                 // GetCapabilities is out
    std::optional<AlertClock::time_point> notify_since;  // the latest Notify is out, sent then
    std::uint64_t notify_serial = 0;

    std::thread thread;

    Worker(std::shared_ptr<AlertSound> s, AlertQueueLimits l, std::function<AlertClock::time_point()> c)
        : sound(std::move(s)), limits(l), clock(std::move(c)), thread([this] { run(); }) {}

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            waiting.clear();  // not shown: dropped
        }
        wake();  // a source, run by the loop itself (a quit before the loop runs would be lost)
        thread.join();
    }

    void run() {
        g_main_context_push_thread_default(context.get());
        g_main_loop_run(loop.get());
        // The calls still out were cancelled; their callbacks come as sources on this context.
        while (calls_out > 0) g_main_context_iteration(context.get(), TRUE);
        bus.reset();
        while (g_main_context_iteration(context.get(), FALSE)) {
        }
        g_main_context_pop_thread_default(context.get());
    }

    void send(AlertMessage message, bool with_sound) {
        {
            std::lock_guard lock(mutex);
            waiting.push_back({std::move(message), clock()});
            while (waiting.size() > limits.waiting_max) waiting.pop_front();  // the oldest give way
            if (with_sound && sound) ++sounds_due;
        }
        wake();
    }

    std::size_t waiting_count() const {
        std::lock_guard lock(mutex);
        return waiting.size();
    }

    void wake() {
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, on_wake, this, nullptr);
        g_source_attach(source, context.get());
        g_source_unref(source);
    }

    // On the thread: the sounds due, then the next notification; quits when stopping.
    static gboolean on_wake(gpointer data) {
        auto* self = static_cast<Worker*>(data);
        std::size_t sounds = 0;
        {
            std::lock_guard lock(self->mutex);
            if (self->stopping) {
                g_cancellable_cancel(self->cancel.get());
                g_main_loop_quit(self->loop.get());
                return G_SOURCE_REMOVE;
            }
            sounds = self->sounds_due;
            self->sounds_due = 0;
        }
        for (; sounds > 0; --sounds) self->sound->play();
        self->next();
        return G_SOURCE_REMOVE;
    }

    // Drops the alerts at the front that are past showing. `mutex` held.
    void drop_stale(AlertClock::time_point now) {
        while (!waiting.empty() && now - waiting.front().due > limits.stale_after) waiting.pop_front();
    }

    bool stopped() const { return g_cancellable_is_cancelled(cancel.get()); }

    // Asks the service about what it shows, unless a call is out: the first step of showing the
    // alert at the front. A Notify out for longer than an alert is kept no longer holds the
    // others back (should its answer come, that notification is closed).
    void next() {
        if (asking || stopped()) return;
        const auto now = clock();
        if (notify_since && now - *notify_since <= limits.stale_after) return;
        {
            std::lock_guard lock(mutex);
            drop_stale(now);
            if (waiting.empty()) return;
        }
        if (bus && g_dbus_connection_is_closed(bus.get())) bus.reset();
        if (!bus) bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, cancel.get(), nullptr));
        if (!bus) {  // no session bus: nothing can be shown
            std::lock_guard lock(mutex);
            waiting.clear();
            return;
        }
        asking = true;
        ++calls_out;
        g_dbus_connection_call(bus.get(), SERVICE, SERVICE_PATH, SERVICE, "GetCapabilities", nullptr,
                               G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                               static_cast<int>(limits.answer_within.count()), cancel.get(), on_capabilities, this);
    }

    static void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<Worker*>(data);
        --self->calls_out;
        self->asking = false;
        GError* raw = nullptr;
        std::unique_ptr<GVariant, VariantUnref> reply(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        std::unique_ptr<GError, ErrorFree> error(raw);
        if (!reply) {
            const Failure failure = failure_of(error.get());
            if (failure == Failure::Stopping) return;
            if (failure == Failure::NoService) {  // the front alert cannot be shown
                std::lock_guard lock(self->mutex);
                if (!self->waiting.empty()) self->waiting.pop_front();
            }
            if (failure != Failure::Refused) {
                self->next();  // asked again while alerts wait, each dropped once past showing
                return;
            }
            // Refused: the service is there, if without an answer; shown without markup.
        }
        if (self->stopped()) return;
        std::optional<Queued> alert;
        {
            std::lock_guard lock(self->mutex);
            self->drop_stale(self->clock());
            if (self->waiting.empty()) return;
            alert = std::move(self->waiting.front());
            self->waiting.pop_front();
        }
        self->notify(*alert, reply && reads_markup(reply.get()));
    }

    // The notification itself, its answer awaited as long as it takes: it brings the
    // notification's id, to close it should it come too late.
    void notify(const Queued& alert, bool markup) {
        notify_since = clock();
        ++calls_out;
        g_dbus_connection_call(bus.get(), SERVICE, SERVICE_PATH, SERVICE, "Notify",
                               notify_arguments(alert.message, markup), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                               G_MAXINT, cancel.get(), on_notified, new NotifyCall{this, alert.due, ++notify_serial});
    }

    static void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
        Worker* self = call->worker;
        --self->calls_out;
        if (call->serial == self->notify_serial) self->notify_since.reset();
        GError* raw = nullptr;
        std::unique_ptr<GVariant, VariantUnref> reply(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        std::unique_ptr<GError, ErrorFree> error(raw);
        if (!reply && failure_of(error.get()) == Failure::Stopping) return;
        if (reply && self->bus && self->clock() - call->due > self->limits.stale_after) {
            guint32 id = 0;
            g_variant_get(reply.get(), "(u)", &id);
            // Shown past its time: taken down again (no answer wanted).
            g_dbus_connection_call(self->bus.get(), SERVICE, SERVICE_PATH, SERVICE, "CloseNotification",
                                   g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                                   nullptr);
        }
        self->next();
    }
};

DesktopAlerts::DesktopAlerts(std::shared_ptr<AlertSound> sound, AlertQueueLimits limits,
                             std::function<AlertClock::time_point()> clock)
    : worker_(std::make_unique<Worker>(std::move(sound), limits, std::move(clock))) {}

DesktopAlerts::~DesktopAlerts() = default;

void DesktopAlerts::send(AlertMessage message, bool sound) { worker_->send(std::move(message), sound); }

std::size_t DesktopAlerts::waiting() const { return worker_->waiting_count(); }

}  // namespace vigilor
