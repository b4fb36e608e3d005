// Calls a running copy on the session bus as a hostile or hurried desktop
// would. Test helper.
//
//   bus_caller activate NAME ID    one Activate with desktop-startup-id ID
//                                  ("bytes:N": N bytes of 'x'); exit 0 on
//                                  its answer, 1 on an error, 2 on none in 30 s
//   bus_caller flood NAME COUNT MS COUNT Activate calls spread over MS
//                                  milliseconds on one connection, while
//                                  another pings the owner every 10 ms until
//                                  a second after; prints "answered A of COUNT"
//                                  and "slowest ping P ms"
#include "tests/common/activatecall.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

DBusConnection *connect()
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection *c = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!c) {
        std::fprintf(stderr, "no session bus: %s\n", error.message);
        std::exit(3);
    }
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

// The object path of an application id, as the program serves it.
std::string pathOf(const char *name)
{
    std::string path = std::string("/") + name;
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}


int activate(const char *name, const char *id)
{
    std::string startupId = id;
    if (startupId.rfind("bytes:", 0) == 0)
        startupId = std::string(std::strtoul(id + 6, nullptr, 10), 'x');
    DBusConnection *c = connect();
    DBusMessage *call = activateCall(name, pathOf(name).c_str(), startupId);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(c, call, 30000, &error);
    if (reply)
        return 0;
    std::printf("%s\n", error.name);
    return dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) ? 2 : 1;
}

int flood(const char *name, long count, long spreadMs)
{
    std::atomic<bool> done{false};
    long slowestPing = 0;
    std::thread pinger([&] {
        DBusConnection *c = connect();
        while (!done) {
            DBusMessage *ping = dbus_message_new_method_call(name, "/", DBUS_INTERFACE_PEER, "Ping");
            const auto sent = Clock::now();
            DBusMessage *reply = dbus_connection_send_with_reply_and_block(c, ping, 30000, nullptr);
            const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
            slowestPing = std::max(slowestPing, reply ? ms : 30000L);
            dbus_message_unref(ping);
            if (reply)
                dbus_message_unref(reply);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    DBusConnection *c = connect();
    long answered = 0;
    auto collect = [&] {
        while (DBusMessage *m = dbus_connection_pop_message(c)) {
            const int type = dbus_message_get_type(m);
            if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR)
                ++answered;
            dbus_message_unref(m);
        }
    };
    DBusMessage *call = activateCall(name, pathOf(name).c_str(), "flood_TIME1");
    const auto start = Clock::now();
    for (long i = 0; i < count; ++i) {
        DBusMessage *copy = dbus_message_copy(call);
        dbus_connection_send(c, copy, nullptr);
        dbus_message_unref(copy);
        dbus_connection_read_write(c, 0);
        collect();
        const auto due = start + std::chrono::milliseconds(spreadMs * (i + 1) / count);
        std::this_thread::sleep_until(due);
    }
    dbus_connection_flush(c);
    const auto flooded = Clock::now();
    while (answered < count && Clock::now() - flooded < std::chrono::seconds(10)) {
        dbus_connection_read_write(c, 50);
        collect();
    }
    std::this_thread::sleep_until(flooded + std::chrono::seconds(1));
    done = true;
    pinger.join();
    std::printf("answered %ld of %ld\nslowest ping %ld ms\n", answered, count, slowestPing);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "activate") == 0)
        return activate(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "flood") == 0)
        return flood(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    std::fprintf(stderr, "usage: bus_caller activate NAME ID | flood NAME COUNT MS\n");
    return 64;
}
