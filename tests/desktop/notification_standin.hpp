/*
 * Runs a fake D-Bus service on a thread and GLib main loop of its own, so calls still arrive while
 * the test's thread blocks. The constructor starts that thread and returns once the name has been
 * won or refused. From then on each incoming call is recorded, then either parked or answered. The
 * test reads copies of the record under a lock and acts on the service only by posting steps to
 * its loop, so the parked calls, the answering state and the id counter need no lock. Destruction
 * quits the loop, after which the thread fails the parked calls and tears everything down.
 */
#pragma once
// A notification service on the session bus, for the alerts' tests on a bus of their own: it
// owns org.freedesktop.Notifications and, like a service that hangs, keeps the calls it gets
// unanswered until told to answer. Every call is noted in order, with the notification's id.
#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vigilor::testing {

class NotificationStandIn {
public:
    // What it keeps unanswered until answer_all().
    enum class Holds { Everything, Notifications };

    struct Call {
        std::string method;   // "GetCapabilities", "Notify", "CloseNotification"
        std::string summary;  // a notification's title
        guint32 id = 0;       // the id a notification was given (once answered), or the one closed
    };

    // Blocks until run() reports. Nothing is thrown on failure: owns_name() is then false, for
    // instance when there is no session bus or another service holds the name.
    explicit NotificationStandIn(Holds holds) : holds_(holds) {
        std::promise<bool> ready;
        auto owned = ready.get_future();
        thread_ = std::thread([this, &ready] { run(ready); });
        owns_name_ = owned.get();
    }
    ~NotificationStandIn() {
        // The quit goes through the loop because g_main_loop_quit() called before
        // g_main_loop_run() has started would be lost, while an attached source waits for the
        // loop.
        post([](NotificationStandIn* self) { g_main_loop_quit(self->loop_); });
        thread_.join();
    }
    NotificationStandIn(const NotificationStandIn&) = delete;
    NotificationStandIn& operator=(const NotificationStandIn&) = delete;

    bool owns_name() const { return owns_name_; }

    // A copy, so the caller can walk it without the lock while the thread appends.
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The titles of the notifications asked for, in order.
    std::vector<std::string> notified() const {
        std::vector<std::string> titles;
        for (const Call& call : calls())
            if (call.method == "Notify") titles.push_back(call.summary);
        return titles;
    }
    std::size_t count(const std::string& method) const {
        std::size_t n = 0;
        for (const Call& call : calls()) n += call.method == method ? 1 : 0;
        return n;
    }
    // Whether `done` held of the calls within `limit`.
    bool wait_for(const std::function<bool(const std::vector<Call>&)>& done, std::chrono::milliseconds limit) const {
        // `done` is tried before the clock is read, so a limit of zero still gets one check and a
        // call that arrives during the last sleep still counts.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done(calls())) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Answers every call kept, in order, and every call from now on at once.
    void answer_all() {
        // Returns before the step has run, so a test that wants the ids given here has to wait for
        // them. A second call finds nothing kept.
        post([](NotificationStandIn* self) {
            self->answering_ = true;
            for (const Kept& kept : self->kept_) self->answer(kept.invocation, kept.call);
            self->kept_.clear();
        });
    }

private:
    // A parked call. Answering consumes the invocation, so each one is finished exactly once and
    // kept_ is cleared afterwards. The call is an index because push_back may move the elements of
    // calls_.
    struct Kept {
        GDBusMethodInvocation* invocation;
        std::size_t call;  // its index in calls_
    };

    // GDBus checks arguments and replies against these signatures: on_call() can unpack without
    // testing types, and the values sent by answer() must keep these shapes.
    static constexpr const char* INTERFACE_XML =
        "<node><interface name='org.freedesktop.Notifications'>"
        "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
        "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
        "</interface></node>";

    void run(std::promise<bool>& ready) {
        g_main_context_push_thread_default(context_);  // the method calls come on this context
        connection_ = connect();
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTERFACE_XML, nullptr);
        static const GDBusInterfaceVTable vtable = {&NotificationStandIn::on_call, nullptr, nullptr, {}};
        guint object = 0;
        if (connection_ && node)
            object = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                       node->interfaces[0], &vtable, this, nullptr, nullptr);
        // The object is registered before the name is requested, so a client that sees the name
        // owned also finds the object. Without a connection `object` stays 0, and && keeps
        // request_name() from being called.
        ready.set_value(object != 0 && request_name());
        // Entered even when the set-up failed, so the destructor stops the thread the same way in
        // both cases.
        g_main_loop_run(loop_);
        // Callers still waiting get an error while the connection is open to carry it.
        for (const Kept& kept : kept_)
            g_dbus_method_invocation_return_dbus_error(kept.invocation, "org.freedesktop.DBus.Error.Failed", "gone");
        kept_.clear();
        if (object) g_dbus_connection_unregister_object(connection_, object);
        if (node) g_dbus_node_info_unref(node);
        if (connection_) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        // Runs what is still ready on the context, without blocking, before the context is given
        // up.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        // Drops the references made by the member initialisers; nothing may be posted after this.
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    // A connection of its own, apart from the one the alerts share.
    static GDBusConnection* connect() {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!address) return nullptr;
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        return connection;
    }

    bool request_name() {
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return false;
        guint32 outcome = 0;
        g_variant_get(reply, "(u)", &outcome);
        g_variant_unref(reply);
        return outcome == 1;  // the primary owner
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<NotificationStandIn*>(data);
        Call call{method, {}, 0};
        if (call.method == "Notify") {
            const gchar* summary = nullptr;
            // Counted from 0, so this is the fourth argument. "&s" lends a pointer into
            // `parameters`, hence the copy into call.summary.
            g_variant_get_child(parameters, 3, "&s", &summary);
            call.summary = summary;
        } else if (call.method == "CloseNotification") {
            g_variant_get(parameters, "(u)", &call.id);
        }
        std::size_t index = 0;
        {
            // Recorded before the choice below, so a test can see a call that is still unanswered.
            std::lock_guard lock(self->mutex_);
            index = self->calls_.size();
            self->calls_.push_back(call);
        }
        const bool held = call.method == "Notify" || self->holds_ == Holds::Everything;
        // With Holds::Notifications, Notify is parked and GetCapabilities answered; with
        // Everything both are parked. CloseNotification is answered at once in either case, and
        // after answer_all() nothing is parked.
        if (held && !self->answering_ && call.method != "CloseNotification") {
            self->kept_.push_back({invocation, index});
            return;
        }
        self->answer(invocation, index);
    }

    void answer(GDBusMethodInvocation* invocation, std::size_t index) {
        std::string method;
        {
            std::lock_guard lock(mutex_);
            method = calls_[index].method;
            // Ids count up from 1 in the order of answering, so 0 in the record means not yet
            // answered. The id is stored before the reply leaves, so a caller holding the reply
            // finds it in calls().
            if (method == "Notify") calls_[index].id = ++last_id_;
        }
        if (method == "GetCapabilities") {
            const gchar* const capabilities[] = {"body", "body-markup", nullptr};
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(@as)", g_variant_new_strv(capabilities, -1)));
        } else if (method == "Notify") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", last_id_));
        } else {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    // Runs `step` on the stand-in's thread.
    void post(void (*step)(NotificationStandIn*)) {
        // Carries the step to the loop. The source removes itself after one run, and its destroy
        // callback frees this. `step` is a plain function pointer, so the lambdas passed to post()
        // cannot capture and reach the object through their argument.
        struct Post {
            NotificationStandIn* self;
            void (*step)(NotificationStandIn*);
        };
        GSource* source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                auto* p = static_cast<Post*>(data);
                p->step(p->self);
                return G_SOURCE_REMOVE;
            },
            new Post{this, step}, [](gpointer data) { delete static_cast<Post*>(data); });
        g_source_attach(source, context_);
        // The context holds its own reference once the source is attached.
        g_source_unref(source);
    }

    const Holds holds_;
    // Must stay declared before loop_, whose initialiser uses it.
    GMainContext* context_ = g_main_context_new();
    GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
    GDBusConnection* connection_ = nullptr;  // on the thread alone, as are the two below
    std::vector<Kept> kept_;
    bool answering_ = false;
    guint32 last_id_ = 0;
    mutable std::mutex mutex_;  // guards calls_
    // Only ever appended to, which keeps the indexes in kept_ valid.
    std::vector<Call> calls_;
    bool owns_name_ = false;
    std::thread thread_;
};

}  // namespace vigilor::testing
