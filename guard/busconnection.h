#pragma once

#include <dbus/dbus.h>

namespace voltrane::guard {

// A private libdbus connection to the session bus, ours alone (a shared one
// could be closed or used by a library we load): closed when the last owner
// lets go, and with it gone any name it held.
struct BusConnection {
    explicit BusConnection(DBusConnection *c) : connection(c) {}
    ~BusConnection()
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
    BusConnection(const BusConnection &) = delete;
    BusConnection &operator=(const BusConnection &) = delete;

    DBusConnection *const connection;
};

}  // namespace voltrane::guard
