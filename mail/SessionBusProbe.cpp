#include "SessionBusProbe.h"

// GIO comes before Qt: its headers use Qt's "signals" keyword as a name.
#include <gio/gio.h>

#include <QTimer>
#include <memory>

namespace pravolix::mail {

namespace {

struct Probe {
    Probe() : cancellable(g_cancellable_new()) {}
    ~Probe() { g_object_unref(cancellable); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The first outcome counts; a late one is dropped.
    void finish(const std::string& problem) {
        if (!done) return;
        const auto report = std::move(done);
        done = nullptr;
        report(problem);
    }

    GCancellable* cancellable;
    std::function<void(std::string)> done;
    bool andOneCall = false;
};

std::string takeMessage(GError* error) {
    std::string message = error->message;
    g_error_free(error);
    return message;
}

void closeAndFinish(GDBusConnection* connection, Probe& probe, const std::string& problem) {
    g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
    g_object_unref(connection);
    probe.finish(problem);
}

void callAnswered(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<std::shared_ptr<Probe>> probe(static_cast<std::shared_ptr<Probe>*>(data));
    auto* connection = G_DBUS_CONNECTION(source);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(connection, result, &error);
    if (reply) g_variant_unref(reply);
    // The connection is the caller's reference, taken in helloAnswered.
    closeAndFinish(connection, **probe, reply ? std::string() : takeMessage(error));
}

void helloAnswered(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<std::shared_ptr<Probe>> probe(static_cast<std::shared_ptr<Probe>*>(data));
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
    if (!connection) {
        (*probe)->finish(takeMessage(error));
        return;
    }
    if (!(*probe)->andOneCall) {
        closeAndFinish(connection, **probe, {});
        return;
    }
    g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "GetId", nullptr, G_VARIANT_TYPE("(s)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, (*probe)->cancellable, callAnswered,
                           new std::shared_ptr<Probe>(*probe));
}

}  // namespace

void probeSessionBus(QObject* context, int waitMs, std::function<void(std::string)> done,
                     bool andOneCall) {
    auto probe = std::make_shared<Probe>();
    probe->done = std::move(done);
    probe->andOneCall = andOneCall;
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
        probe->finish(takeMessage(error));
        return;
    }
    QTimer::singleShot(waitMs, context, [probe] {
        g_cancellable_cancel(probe->cancellable);
        probe->finish(kStoreDidNotAnswer);
    });
    g_dbus_connection_new_for_address(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, probe->cancellable, helloAnswered, new std::shared_ptr<Probe>(probe));
    g_free(address);
}

}  // namespace pravolix::mail
