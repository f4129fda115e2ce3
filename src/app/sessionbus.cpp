#include "sessionbus.h"

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <dbus/dbus.h>

namespace {
// What the probe thread and the caller share; the thread may outlive the
// caller's wait (a bus that never answers), so it holds its own reference.
struct Probe {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

void greetTheBus(const QByteArray& address) {
    // The same library and the same steps a client takes: the address as
    // libdbus reads it (lists, tcp, abstract sockets, autolaunch), the
    // authentication and the bus's hello.
    DBusError error;
    dbus_error_init(&error);
    if (DBusConnection* connection = dbus_connection_open_private(address.constData(), &error)) {
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        dbus_bus_register(connection, &error);
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
    dbus_error_free(&error);
}
} // namespace

namespace sessionbus {

bool answers(const QByteArray& address) {
    auto probe = std::make_shared<Probe>();
    std::thread([probe, address] {
        greetTheBus(address);
        const std::lock_guard lock(probe->mutex);
        probe->done = true;
        probe->finished.notify_all();
    }).detach();
    std::unique_lock lock(probe->mutex);
    // A bus that answers, yes or no, answers within a few milliseconds; one
    // that is left waiting would hold the window back for good.
    return probe->finished.wait_for(lock, std::chrono::milliseconds(answerMs),
                                    [&] { return probe->done; });
}

void avoidIfHung() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty() || answers(address))
        return;
    // A path that cannot exist: every client of the bus in this process gives up at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=/nonexistent/talvirek-session-bus-did-not-answer");
}

} // namespace sessionbus
