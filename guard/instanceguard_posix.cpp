#include "guard/instanceguard.h"

#include "guard/applicationservice.h"
#include "guard/busconnection.h"

#include <dbus/dbus.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/time.h>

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
    // Whether a call ended for want of an answer (the bus's NoReply comes
    // at once, too, for a callee that leaves the bus without answering).
    bool unanswered() const
    {
        return dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) || dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT);
    }
};

using Message = std::unique_ptr<DBusMessage, decltype(&dbus_message_unref)>;

using Clock = std::chrono::steady_clock;

// Of the start's bound, what queueing again on a new connection may take
// after the running copy has not answered (a few milliseconds on a bus that
// works).
constexpr auto kRequeueReserve = std::chrono::milliseconds(500);

const std::string kBoundText = std::to_string(kActivateTimeoutMs / 1000) + " s";

// What is left of the wait until deadline, in whole milliseconds (at least
// one: libdbus takes 0 for "no wait at all" on some calls, -1 for its own 25 s).
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 1;
}

// The session bus's address, found as libdbus would find it but without
// its last resort, an autolaunch (which runs a helper without any time
// limit, holding a lock every bus connection of the process waits on): the
// variable, else the socket in the user's runtime folder. Empty when there
// is neither, or an address of a kind that could wait without a limit
// (autolaunch and the other transports that run a helper); problem says why.
std::string sessionBusAddress(std::string &problem)
{
    const char *variable = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!variable || !*variable) {
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        struct stat socket {};
        const std::string path = runtime && *runtime ? std::string(runtime) + "/bus" : std::string();
        if (path.empty() || stat(path.c_str(), &socket) != 0 || !S_ISSOCK(socket.st_mode)) {
            problem = "no session bus: DBUS_SESSION_BUS_ADDRESS is not set and XDG_RUNTIME_DIR has no bus socket";
            return {};
        }
        char *escaped = dbus_address_escape_value(path.c_str());
        if (!escaped) {
            problem = "no session bus: out of memory";
            return {};
        }
        std::string address = std::string("unix:path=") + escaped;
        dbus_free(escaped);
        return address;
    }
    DBusAddressEntry **entries = nullptr;
    int count = 0;
    BusError error;
    if (!dbus_parse_address(variable, &entries, &count, &error.error)) {
        problem = "no session bus: " + error.text();
        return {};
    }
    // Sockets only, which the alarm below bounds (and on macOS the socket
    // launchd keeps, as the bus is found there).
    std::string refused;
    for (int i = 0; i < count && refused.empty(); ++i) {
        const char *method = dbus_address_entry_get_method(entries[i]);
        if (std::strcmp(method, "unix") != 0 && std::strcmp(method, "tcp") != 0
            && std::strcmp(method, "nonce-tcp") != 0
#ifdef __APPLE__
            && std::strcmp(method, "launchd") != 0
#endif
        )
            refused = method;
    }
    dbus_address_entries_free(entries);
    if (!refused.empty()) {
        problem = "no session bus: its address is of a kind the guard does not wait for (" + refused + ":)";
        return {};
    }
    return variable;
}

// Qt connects to the session bus for its own use (accessibility, the
// desktop's settings) without any time limit, before the window shows, and
// would autolaunch a bus where there is none: a copy that found no bus, or
// gave up on one, keeps it from any. (An address of no kind libdbus knows
// fails at once.)
void keepQtOffTheBus()
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// Interrupts, at the deadline, a connect() that waits: on a listener whose
// queue is full (a bus daemon stopped long enough) or a host that never
// answers. libdbus connects without any time limit, and gives up on a
// connect() a signal interrupts. The signal is the process's: the guard
// runs before any other thread exists, so it comes to this one.
class ConnectAlarm {
public:
    explicit ConnectAlarm(Clock::time_point deadline)
    {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the waiting call returns with EINTR
        if (sigaction(SIGALRM, &action, &previousAction_) != 0)
            return;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        itimerval timer{};
        timer.it_value.tv_sec = static_cast<time_t>(left > 0 ? left / 1000000 : 0);
        timer.it_value.tv_usec = static_cast<suseconds_t>(left > 0 ? left % 1000000 : 1);
        armed_ = setitimer(ITIMER_REAL, &timer, &previousTimer_) == 0;
        if (!armed_)
            sigaction(SIGALRM, &previousAction_, nullptr);
    }
    ~ConnectAlarm()
    {
        if (!armed_)
            return;
        setitimer(ITIMER_REAL, &previousTimer_, nullptr);
        sigaction(SIGALRM, &previousAction_, nullptr);
    }
    ConnectAlarm(const ConnectAlarm &) = delete;
    ConnectAlarm &operator=(const ConnectAlarm &) = delete;

private:
    struct sigaction previousAction_ {};
    itimerval previousTimer_{};
    bool armed_ = false;
};

// How a connection to the bus came out.
enum class Reached {
    Yes,
    NoBus,     // nothing there, or it refused us: problem says why
    TimedOut,  // it did not answer by the deadline
};

// Sends call and waits for its answer until deadline at most; null on
// none, with error set. For a connection that has authenticated: libdbus
// writes out what is queued first, without any time limit, which on such a
// connection with nothing but a few small calls queued never waits.
Message call(DBusConnection *connection, DBusMessage *message, Clock::time_point deadline, BusError &error)
{
    return Message(message ? dbus_connection_send_with_reply_and_block(connection, message, millisecondsLeft(deadline),
                                                                       &error.error)
                           : nullptr,
                   &dbus_message_unref);
}

// A call sent whose answer is waited for by serve(); cancelled if it goes
// unread.
struct Pending {
    DBusPendingCall *call = nullptr;
    Pending() = default;
    Pending(Pending &&other) noexcept : call(other.call) { other.call = nullptr; }
    Pending &operator=(Pending &&other) noexcept
    {
        std::swap(call, other.call);
        return *this;
    }
    ~Pending()
    {
        if (!call)
            return;
        if (!dbus_pending_call_get_completed(call))
            dbus_pending_call_cancel(call);
        dbus_pending_call_unref(call);
    }
    bool answered() const { return call && dbus_pending_call_get_completed(call); }
    Message reply() const
    {
        return Message(call ? dbus_pending_call_steal_reply(call) : nullptr, &dbus_message_unref);
    }
};

// Queues message on connection, to be sent as soon as it can be (even
// before the connection has authenticated). Empty when out of memory.
Pending send(DBusConnection *connection, DBusMessage *message)
{
    Pending pending;
    if (message && !dbus_connection_send_with_reply(connection, message, &pending.call, DBUS_TIMEOUT_INFINITE))
        pending.call = nullptr;
    return pending;
}

// Reads and writes the connection, its authentication included, and hands
// the answers that come to their calls, until done() or the deadline: true
// when done. Any other call that comes to the connection is answered
// "unknown method" by libdbus, but for one to name (not null) once the name
// may have come to the connection: the wait ends there (false), and the call
// waits for the running copy's service.
template <typename Done>
bool serve(DBusConnection *connection, Clock::time_point deadline, const char *name, Done done)
{
    for (;;) {
        while (!done() && dbus_connection_get_dispatch_status(connection) == DBUS_DISPATCH_DATA_REMAINS) {
            if (name) {
                DBusMessage *next = dbus_connection_borrow_message(connection);
                const bool forName = next && dbus_message_get_type(next) == DBUS_MESSAGE_TYPE_METHOD_CALL
                                     && dbus_message_has_destination(next, name);
                if (next)
                    dbus_connection_return_message(connection, next);
                if (forName)
                    return false;
            }
            dbus_connection_dispatch(connection);
        }
        if (done())
            return true;
        if (!dbus_connection_get_is_connected(connection) || Clock::now() >= deadline)
            return false;
        dbus_connection_read_write(connection, millisecondsLeft(deadline));
    }
}

// A connection registered on the bus, and what it asked meanwhile.
struct Registration {
    std::shared_ptr<BusConnection> bus;
    bool owner = false;       // the connection owns the name
    std::string runningCopy;  // otherwise: who owned it when asked (or empty)
    Pending handOver;         // and the call sent along to the owner, if any
};

// Opens a private connection to the bus at address, authenticates and
// registers on it (Hello), asks for name with queueing allowed and who owns
// it — the calls sent at once, with also (Activate, for whoever owns the
// name when it comes) after them, all answered in one round trip — by
// deadline, without any thread. Here rather than by dbus_bus_get_private,
// which holds libdbus's lock on every bus connection of the process while
// it waits, and has no time limit for connecting or authenticating.
Reached registerOnBus(const std::string &address, const char *name, DBusMessage *also, Clock::time_point deadline,
                      Registration &registration, std::string &problem)
{
    BusError error;
    DBusConnection *connection = nullptr;
    {
        const ConnectAlarm alarm(deadline);
        connection = dbus_connection_open_private(address.c_str(), &error.error);
    }
    if (!connection) {
        problem = "no session bus: " + error.text();
        return Clock::now() >= deadline ? Reached::TimedOut : Reached::NoBus;
    }
    // libdbus ends the process when a bus connection drops; a window the
    // user works in outlives its bus.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    auto bus = std::make_shared<BusConnection>(connection);

    const Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"),
                        &dbus_message_unref);
    const Message request(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                       "RequestName"),
                          &dbus_message_unref);
    const Message owner(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                     "GetNameOwner"),
                        &dbus_message_unref);
    const dbus_uint32_t flags = 0;
    if (!request || !owner
        || !dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_UINT32, &flags,
                                     DBUS_TYPE_INVALID)
        || !dbus_message_append_args(owner.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        problem = "out of memory";
        return Reached::NoBus;
    }
    // The bus handles them in order: Hello first, as it must be.
    const Pending helloSent = send(connection, hello.get());
    const Pending requestSent = send(connection, request.get());
    Pending ownerSent = send(connection, owner.get());
    Pending alsoSent = also ? send(connection, also) : Pending();
    if (!helloSent.call || !requestSent.call || !ownerSent.call || (also && !alsoSent.call)) {
        problem = "out of memory";
        return Reached::NoBus;
    }
    // Once the bus has given the name, calls for it come to this
    // connection, where they wait for the running copy's service: the wait
    // ends with the answer to the request if it says so.
    Message requestReply(nullptr, &dbus_message_unref);
    dbus_uint32_t result = 0;
    const auto ownsTheName = [&] {
        if (!requestReply && requestSent.answered()) {
            requestReply = requestSent.reply();
            if (requestReply)
                dbus_message_get_args(requestReply.get(), nullptr, DBUS_TYPE_UINT32, &result, DBUS_TYPE_INVALID);
        }
        return result == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER || result == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER;
    };
    if (!serve(connection, deadline, nullptr,
               [&] { return helloSent.answered() && (ownsTheName() || ownerSent.answered()); })) {
        if (dbus_connection_get_is_connected(connection))
            return Reached::TimedOut;
        problem = dbus_connection_get_is_authenticated(connection) ? "no session bus: the bus closed the connection"
                                                                   : "no session bus: the bus refused the connection";
        return Reached::NoBus;
    }
    const Message helloReply = helloSent.reply();
    const char *unique = nullptr;
    if (!helloReply || dbus_set_error_from_message(&error.error, helloReply.get())
        || !dbus_message_get_args(helloReply.get(), &error.error, DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID)
        || !dbus_bus_set_unique_name(connection, unique)) {
        problem = "no session bus: " + error.text();
        return Reached::NoBus;
    }
    if (!requestReply || dbus_set_error_from_message(&error.error, requestReply.get())
        || !dbus_message_get_args(requestReply.get(), &error.error, DBUS_TYPE_UINT32, &result, DBUS_TYPE_INVALID)) {
        problem = "the bus refused the name " + std::string(name) + ": " + error.text();
        return Reached::NoBus;
    }
    registration.owner = ownsTheName();
    if (!registration.owner) {
        const Message ownerReply = ownerSent.reply();
        const char *runningCopy = nullptr;
        if (ownerReply  // (an error for a name without an owner: none)
            && dbus_message_get_args(ownerReply.get(), nullptr, DBUS_TYPE_STRING, &runningCopy, DBUS_TYPE_INVALID))
            registration.runningCopy = runningCopy;
        registration.handOver = std::move(alsoSent);
    }
    // (An Activate of ours that comes to this connection, now the owner, is
    // ignored by its service.)
    registration.bus = std::move(bus);
    return Reached::Yes;
}

// The unique name of the connection that owns name, or empty.
std::string ownerOf(DBusConnection *connection, const char *name, Clock::time_point deadline)
{
    Message request(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetNameOwner"),
                    &dbus_message_unref);
    if (!request || !dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        return {};
    BusError error;
    Message reply = call(connection, request.get(), deadline, error);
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

// The display the running copy says in its answer that its window is on,
// which it does when that is another than the start's
// (ApplicationService::setDisplayName): another process's word, so only a
// short printable one is taken; else empty.
std::string displayIn(DBusMessage *answer)
{
    DBusMessageIter args;
    if (!dbus_message_iter_init(answer, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_STRING)
        return {};
    const char *display = nullptr;
    dbus_message_iter_get_basic(&args, &display);
    const std::size_t length = std::strlen(display);
    return isDisplayName(display, length) ? std::string(display, length) : std::string();
}

// An Activate call for destination (the well-known name or an owner's
// unique name) with this start's startup-notification id, activation token
// and X display. Never one that has the bus start a copy.
Message activateCall(const char *destination, const std::string &path, const std::string &xDisplay)
{
    Message request(dbus_message_new_method_call(destination, path.c_str(), kApplicationInterface, "Activate"),
                    &dbus_message_unref);
    if (!request)
        return request;
    dbus_message_set_auto_start(request.get(), FALSE);
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(request.get(), &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    appendPlatformData(&dict, "desktop-startup-id", std::getenv("DESKTOP_STARTUP_ID"));
    appendPlatformData(&dict, "activation-token", std::getenv("XDG_ACTIVATION_TOKEN"));
    if (isDisplayName(xDisplay.data(), xDisplay.size()))
        appendPlatformData(&dict, kDisplayKey, xDisplay.c_str());
    dbus_message_iter_close_container(&args, &dict);
    return request;
}

// Whether an Activate call was taken by the running copy: answer is its
// answer, or null with error saying why there is none. Then display is the
// display it names; otherwise problem says why not.
bool taken(DBusMessage *answer, const BusError &error, std::string &display, std::string &problem)
{
    if (answer) {
        display = displayIn(answer);
        return true;
    }
    // NoReply also comes at once when the owner leaves the bus with the call
    // unanswered; the caller asks who owns the name now before it believes
    // this.
    if (!dbus_error_is_set(&error.error) || error.unanswered())
        problem = "the running copy did not answer within " + kBoundText;
    else
        problem = "the running copy did not take the start: " + std::string(error.error.name ? error.error.name : "")
                  + ": " + error.text();
    return false;
}

// The start's whole bus side: the name, and the hand-over if another copy
// owns it, with every call done by deadline. timedOut: the bus itself did
// not answer in time.
InstanceProbe probeTheBus(const char *markerName, const std::string &xDisplay, const std::string &address,
                          Clock::time_point deadline, bool &timedOut)
{
    InstanceProbe probe;
    probe.state = InstanceProbe::State::Unguarded;
    const std::string path = objectPathOf(markerName);
    // The Activate for whoever owns the name goes with the request for it:
    // a start that hands over waits for one round trip less.
    const Message handOver = activateCall(markerName, path, xDisplay);
    Registration registration;
    const Reached reached = registerOnBus(address, markerName, handOver.get(), deadline, registration, probe.errorText);
    if (reached != Reached::Yes) {
        timedOut = reached == Reached::TimedOut;
        return probe;
    }
    probe.bus = registration.bus;
    probe.state = InstanceProbe::State::First;
    if (registration.owner)
        return probe;

    // Queued behind the owner. Should the owner end before it answers (it
    // was killed, or its window closed), the bus passes the name on to the
    // next in its queue, which may be this connection: so after a call that
    // fails, the owner is asked for again, and a new one is called in what is
    // left of the wait.
    DBusConnection *connection = probe.bus->connection;
    const char *self = dbus_bus_get_unique_name(connection);
    // The wait for the answer ends early enough to leave the queueing
    // again below its share of the bound.
    const auto answerBy = deadline - kRequeueReserve;
    std::string runningCopy = registration.runningCopy;
    std::string problem = "the running copy left no name to answer at";
    bool firstCall = true;
    while (!runningCopy.empty() && !(self && runningCopy == self)) {
        if (Clock::now() >= answerBy) {
            problem = "the running copy did not answer within " + kBoundText;
            break;
        }
        Message answer(nullptr, &dbus_message_unref);
        BusError error;
        if (firstCall && registration.handOver.call) {
            // The call sent along, which reached the copy that owned the
            // name right after it was asked for. A call for the name coming
            // to this connection meanwhile means the name has come to it:
            // the owner is asked for below.
            const Pending &sent = registration.handOver;
            if (serve(connection, answerBy, markerName, [&] { return sent.answered(); })) {
                answer = sent.reply();
                if (answer && dbus_set_error_from_message(&error.error, answer.get()))
                    answer.reset();
            }
        } else {
            answer = call(connection, activateCall(runningCopy.c_str(), path, xDisplay).get(), answerBy, error);
        }
        firstCall = false;
        if (taken(answer.get(), error, probe.runningDisplay, problem)) {
            probe.bus.reset();
            probe.state = InstanceProbe::State::HandedOver;
            return probe;
        }
        const std::string next = ownerOf(connection, markerName, answerBy);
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
    Registration again;
    std::string ignored;
    if (registerOnBus(address, markerName, nullptr, deadline, again, ignored) == Reached::Yes) {
        probe.bus = again.bus;
        if (again.owner)
            probe.state = InstanceProbe::State::First;  // the owner has ended meanwhile
    } else {
        probe.bus.reset();
    }
    return probe;
}

}  // namespace

InstanceProbe FindRunningInstance(const char *markerName)
{
    return FindRunningInstance(markerName, xDisplayOf(0, nullptr));
}

InstanceProbe FindRunningInstance(const char *markerName, const std::string &xDisplay)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kActivateTimeoutMs);
    InstanceProbe probe;
    probe.state = InstanceProbe::State::Unguarded;
    const std::string address = sessionBusAddress(probe.errorText);
    if (address.empty()) {
        keepQtOffTheBus();
        return probe;
    }
    bool timedOut = false;
    probe = probeTheBus(markerName, xDisplay, address, deadline, timedOut);
    if (timedOut) {
        // The connection has gone with whatever it may have got late.
        keepQtOffTheBus();
        probe = InstanceProbe();
        probe.state = InstanceProbe::State::Unguarded;
        probe.errorText = "the session bus did not answer within " + kBoundText;
    }
    return probe;
}

}  // namespace voltrane::guard
