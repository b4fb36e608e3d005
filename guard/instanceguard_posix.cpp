#include "guard/instanceguard.h"

#include "guard/applicationservice.h"
#include "guard/busconnection.h"

#include <dbus/dbus.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace voltrane::guard {

namespace {

// A libdbus error, freed however the scope ends.
struct BusError {
    DBusError error;
    BusError() { dbus_error_init(&error); }
    ~BusError() { dbus_error_free(&error); }
    BusError(const BusError &) = delete;
    BusError &operator=(const BusError &) = delete;
    std::string text() const
    {
        std::string text = error.message ? error.message : error.name ? error.name : "unknown error";
        // One line on stderr, whatever the bus wrote.
        for (char &c : text)
            if (c == '\n' || c == '\r')
                c = ' ';
        return text;
    }
};

using Message = std::unique_ptr<DBusMessage, decltype(&dbus_message_unref)>;

using Clock = std::chrono::steady_clock;

// Of the start's bound, what queueing again on a new connection may take
// after the running copy has not answered (a few milliseconds on a bus that
// works).
constexpr auto kRequeueReserve = std::chrono::milliseconds(500);

// What is left of the wait until deadline, in whole milliseconds (at least
// one: libdbus takes 0 for "no wait at all" on some calls, -1 for its own 25 s).
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 1;
}

// The session bus's address as libdbus finds it (the variable, else the
// socket in the user's runtime folder), or empty for libdbus's own search.
std::string sessionBusAddress()
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat socket {};
    if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &socket) == 0 && S_ISSOCK(socket.st_mode))
        return "unix:path=" + std::string(runtime) + "/bus";
    return {};
}

std::shared_ptr<BusConnection> connectToSessionBus(const std::string &address, Clock::time_point deadline,
                                                   std::string &problem)
{
    BusError error;
    // Opened and registered (Hello) here rather than by dbus_bus_get_private,
    // which holds libdbus's lock on every bus connection of the process while
    // it waits: a connection Qt opens would wait behind this one. Connecting
    // and authenticating have no time limit in libdbus; this runs on the
    // start's worker thread, which the start leaves behind when they hang.
    DBusConnection *connection = address.empty() ? dbus_bus_get_private(DBUS_BUS_SESSION, &error.error)
                                                 : dbus_connection_open_private(address.c_str(), &error.error);
    if (!connection) {
        problem = "no session bus: " + error.text();
        return nullptr;
    }
    // libdbus ends the process when a bus connection drops; a window the
    // user works in outlives its bus.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    auto bus = std::make_shared<BusConnection>(connection);
    if (dbus_bus_get_unique_name(connection))
        return bus;  // registered by libdbus's own search
    Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"),
                  &dbus_message_unref);
    Message reply(hello ? dbus_connection_send_with_reply_and_block(connection, hello.get(), millisecondsLeft(deadline),
                                                                    &error.error)
                        : nullptr,
                  &dbus_message_unref);
    const char *name = nullptr;
    if (!reply || !dbus_message_get_args(reply.get(), &error.error, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)
        || !dbus_bus_set_unique_name(connection, name)) {
        problem = "no session bus: " + error.text();
        return nullptr;
    }
    return bus;
}

// Asks for the name with queueing allowed, waiting until deadline at most:
// true when this connection owns it.
bool requestName(DBusConnection *connection, const char *name, Clock::time_point deadline, std::string &problem)
{
    Message call(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "RequestName"),
                 &dbus_message_unref);
    const dbus_uint32_t flags = 0;
    if (!call
        || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID)) {
        problem = "out of memory";
        return false;
    }
    BusError error;
    Message reply(dbus_connection_send_with_reply_and_block(connection, call.get(), millisecondsLeft(deadline),
                                                            &error.error),
                  &dbus_message_unref);
    dbus_uint32_t result = 0;
    if (!reply || !dbus_message_get_args(reply.get(), &error.error, DBUS_TYPE_UINT32, &result, DBUS_TYPE_INVALID)) {
        problem = "the bus refused the name " + std::string(name) + ": " + error.text();
        return false;
    }
    return result == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER || result == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER;
}

// The unique name of the connection that owns name, or empty.
std::string ownerOf(DBusConnection *connection, const char *name, Clock::time_point deadline)
{
    Message call(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetNameOwner"),
                 &dbus_message_unref);
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        return {};
    BusError error;
    Message reply(dbus_connection_send_with_reply_and_block(connection, call.get(), millisecondsLeft(deadline),
                                                            &error.error),
                  &dbus_message_unref);
    const char *owner = nullptr;
    if (!reply || !dbus_message_get_args(reply.get(), &error.error, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID))
        return {};
    return owner;
}

// Appends "key" => <value> to a platform-data dictionary, for a value a
// window system takes (isStartupValue; a valid string for the bus too, on
// which libdbus would abort).
void appendPlatformData(DBusMessageIter *dict, const char *key, const char *value)
{
    if (!value || !isStartupValue(value, std::strlen(value)))
        return;
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_STRING_AS_STRING, &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// Calls Activate on the owner with this start's startup-notification id
// and activation token, waiting at most timeoutMs: true on its answer;
// otherwise problem says why.
bool activate(DBusConnection *connection, const std::string &owner, const std::string &path, int timeoutMs,
              std::string &problem)
{
    Message call(dbus_message_new_method_call(owner.c_str(), path.c_str(), kApplicationInterface, "Activate"),
                 &dbus_message_unref);
    if (!call) {
        problem = "out of memory";
        return false;
    }
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(call.get(), &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    appendPlatformData(&dict, "desktop-startup-id", std::getenv("DESKTOP_STARTUP_ID"));
    appendPlatformData(&dict, "activation-token", std::getenv("XDG_ACTIVATION_TOKEN"));
    dbus_message_iter_close_container(&args, &dict);

    BusError error;
    Message reply(dbus_connection_send_with_reply_and_block(connection, call.get(), timeoutMs, &error.error),
                  &dbus_message_unref);
    if (reply)
        return true;
    // NoReply also comes at once when the owner leaves the bus with the call
    // unanswered; the caller asks who owns the name now before it believes
    // this.
    if (dbus_error_has_name(&error.error, DBUS_ERROR_NO_REPLY) || dbus_error_has_name(&error.error, DBUS_ERROR_TIMEOUT))
        problem = "the running copy did not answer within " + std::to_string(kActivateTimeoutMs / 1000) + " s";
    else
        problem = "the running copy did not take the start: " + std::string(error.error.name ? error.error.name : "")
                  + ": " + error.text();
    return false;
}

// The start's whole bus side: the name, and the hand-over if another copy
// owns it, with every call done by deadline.
InstanceProbe probeTheBus(const char *markerName, const std::string &address, Clock::time_point deadline)
{
    InstanceProbe probe;
    probe.state = InstanceProbe::State::Unguarded;
    probe.bus = connectToSessionBus(address, deadline, probe.errorText);
    if (!probe.bus)
        return probe;
    const bool owner = requestName(probe.bus->connection, markerName, deadline, probe.errorText);
    if (!probe.errorText.empty()) {
        probe.bus.reset();
        return probe;
    }
    probe.state = InstanceProbe::State::First;
    if (owner)
        return probe;

    // Queued behind the owner. Should the owner end before it answers (it
    // was killed, or its window closed), the bus passes the name on to the
    // next in its queue, which may be this connection: so after a call that
    // fails, the owner is asked for again, and a new one is called in what is
    // left of the wait.
    const char *self = dbus_bus_get_unique_name(probe.bus->connection);
    const std::string path = objectPathOf(markerName);
    // The wait for the answer ends early enough to leave the queueing
    // again below its share of the bound.
    const auto answerBy = deadline - kRequeueReserve;
    std::string runningCopy = ownerOf(probe.bus->connection, markerName, answerBy);
    std::string problem = "the running copy left no name to answer at";
    while (!runningCopy.empty() && !(self && runningCopy == self)) {
        if (Clock::now() >= answerBy) {
            problem = "the running copy did not answer within " + std::to_string(kActivateTimeoutMs / 1000) + " s";
            break;
        }
        if (activate(probe.bus->connection, runningCopy, path, millisecondsLeft(answerBy), problem)) {
            probe.bus.reset();
            probe.state = InstanceProbe::State::HandedOver;
            return probe;
        }
        const std::string next = ownerOf(probe.bus->connection, markerName, answerBy);
        if (next == runningCopy)
            break;  // the same copy did not answer, or answered with an error
        runningCopy = next;
    }
    if (self && runningCopy == self)
        return probe;  // the name came to this copy: the first now

    // This copy opens a window of its own. It queues for the name again on a
    // new connection: the owner acts on a request only while its sender is on
    // the bus, so a stopped owner that wakes up does not take the focus for
    // this start, which has given up on it.
    probe.state = InstanceProbe::State::Unanswered;
    probe.errorText = problem;
    probe.bus = connectToSessionBus(address, deadline, problem);
    std::string ignored;
    if (probe.bus && requestName(probe.bus->connection, markerName, deadline, ignored))
        probe.state = InstanceProbe::State::First;  // the owner has ended meanwhile
    return probe;
}

}  // namespace

InstanceProbe FindRunningInstance(const char *markerName)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kActivateTimeoutMs);
    // The worker and this thread share the outcome; whichever leaves last
    // frees it. A worker that finishes after the start has gone on without
    // it drops its connection, and with it a name it may have got late: the
    // copy that starts on its own serves no bus.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool abandoned = false;
        InstanceProbe probe;
    };
    auto outcome = std::make_shared<Outcome>();
    try {
        // The address is read here: this thread may change the environment
        // while the worker still runs.
        std::thread([outcome, name = std::string(markerName), address = sessionBusAddress(), deadline] {
            InstanceProbe probe = probeTheBus(name.c_str(), address, deadline);
            const std::lock_guard<std::mutex> lock(outcome->mutex);
            if (outcome->abandoned)
                return;  // probe, its connection with it, goes here
            outcome->probe = std::move(probe);
            outcome->done = true;
            outcome->finished.notify_one();
        }).detach();
    } catch (const std::system_error &e) {
        InstanceProbe probe;
        probe.state = InstanceProbe::State::Unguarded;
        probe.errorText = std::string("no thread for the bus: ") + e.what();
        return probe;
    }
    std::unique_lock<std::mutex> lock(outcome->mutex);
    if (!outcome->finished.wait_until(lock, deadline, [&] { return outcome->done; })) {
        outcome->abandoned = true;
        // Qt would connect to the same bus for its own use (accessibility,
        // the desktop's settings) and wait on it without any limit, before
        // the window shows: from here on this process knows no session bus.
        // (An address of no kind libdbus knows fails at once.)
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        InstanceProbe probe;
        probe.state = InstanceProbe::State::Unguarded;
        probe.errorText = "the session bus did not answer within " + std::to_string(kActivateTimeoutMs / 1000) + " s";
        return probe;
    }
    return std::move(outcome->probe);
}

}  // namespace voltrane::guard
