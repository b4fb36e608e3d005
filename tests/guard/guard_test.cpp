// The single-copy guard on a private session bus of its own: the name, the
// hand-over with the start's platform data, and what the running copy
// answers and ignores.
#include "guard/applicationservice.h"
#include "guard/busconnection.h"
#include "guard/instanceguard.h"
#include "identity/identity.h"
#include "tests/common/activatecall.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <dbus/dbus.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

using voltrane::guard::ApplicationService;
using voltrane::guard::FindRunningInstance;
using voltrane::guard::InstanceProbe;

namespace {

// The tests share this one name, so each that expects State::First depends on the connections of
// the test before it having let the name go. Being at namespace scope, it can be used by the
// captureless lambdas below.
constexpr char kName[] = "org.example.guardtest";

using Connection = std::unique_ptr<DBusConnection, void (*)(DBusConnection *)>;

// Private rather than shared: libdbus would give each dbus_bus_get() caller in this process the
// same connection, while a private one has a unique name of its own and so looks to the bus like
// another program.
Connection rawConnection()
{
    DBusConnection *c = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
    // libdbus turns exit-on-disconnect on for bus connections; left on, the whole test process
    // would exit as soon as such a connection lost its bus.
    if (c)
        dbus_connection_set_exit_on_disconnect(c, FALSE);
    // A private connection has to be closed by its owner before the last reference goes; dropping
    // the reference alone is a misuse of libdbus. Closing is also what makes the bus take back the
    // names the connection holds, on which owner.reset() in a later test relies. A failed connect
    // leaves nothing to close.
    return Connection(c, [](DBusConnection *c) {
        if (c) {
            dbus_connection_close(c);
            dbus_connection_unref(c);
        }
    });
}

// Asks the bus daemon over a fresh connection, so the answer is the daemon's present view and not
// something a connection under test remembers. The daemon is another process, so the blocking call
// needs no event loop here. A name without an owner brings an error, hence no reply and an empty
// string.
std::string ownerOf(const char *name)
{
    Connection c = rawConnection();
    DBusMessage *call = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetNameOwner");
    // libdbus takes the address of each value, for a string the address of the pointer, and reads
    // types until DBUS_TYPE_INVALID.
    dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(c.get(), call, 5000, nullptr);
    dbus_message_unref(call);
    std::string owner;
    const char *text = nullptr;
    // The text points into the reply, so it is copied to owner before the reply is released.
    if (reply && dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
        owner = text;
    if (reply)
        dbus_message_unref(reply);
    return owner;
}

// Runs work on a thread of its own while this one runs the event loop, as
// another process would: a call into this process is answered meanwhile.
template <typename Work>
auto whileServing(Work work)
{
    // The launch policy matters: a deferred task would start only at get(), wait_for() would not
    // report it ready, and the loop below would not end.
    auto result = std::async(std::launch::async, work);
    // The zero wait only polls the task. The time goes to the event loop, where an
    // ApplicationService on this thread gets its calls; 20 is the limit of one pass in
    // milliseconds.
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Also rethrows on this thread whatever work threw on its own.
    return result.get();
}

// Calls member of org.freedesktop.Application on name with empty platform
// data, or only a startup id; the error's name, or empty on a plain answer.
std::string callApplication(const char *member, const char *startupId = nullptr)
{
    Connection c = rawConnection();
    const std::string path = voltrane::guard::objectPathOf(kName);
    DBusMessage *call = dbus_message_new_method_call(kName, path.c_str(), "org.freedesktop.Application", member);
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(call, &args);
    // The arguments in front of the platform data depend on the member: Open gets the signature
    // asa{sv}, ActivateAction sava{sv}, and others, such as Activate or the made-up Quit, just
    // a{sv}.
    if (std::string(member) == "Open") {
        DBusMessageIter uris;
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &uris);
        dbus_message_iter_close_container(&args, &uris);
    } else if (std::string(member) == "ActivateAction") {
        const char *action = "about";
        DBusMessageIter params;
        dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &action);
        // An empty array still has to be opened and closed, since its element type is part of the
        // message's signature.
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "v", &params);
        dbus_message_iter_close_container(&args, &params);
    }
    // The dictionary is appended for every member and comes last; without a startup id it is
    // closed empty.
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    if (startupId) {
        DBusMessageIter entry, variant;
        const char *key = "desktop-startup-id";
        // A dictionary entry takes no signature of its own, as the array around it has given it;
        // the variant below must name the type it holds.
        dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_STRING_AS_STRING, &variant);
        dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &startupId);
        // Containers close from the inside out: the variant, its entry, then the dictionary. An
        // iterator may not be used for appending while a container opened from it is still open.
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(&args, &dict);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(c.get(), call, 5000, &error);
    dbus_message_unref(call);
    // The blocking call turns an error reply into a null reply plus a filled error. The name is
    // copied here because dbus_error_free() releases it.
    std::string name = reply ? "" : error.name;
    if (reply)
        dbus_message_unref(reply);
    dbus_error_free(&error);
    return name;
}

}  // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data supplies the rows for
// the one named without it. All share one bus daemon and one process environment, so a test that
// changes a variable has to put it back.
class GuardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noSessionBus_runsUnguardedSayingWhyInOneLine();
    void noAddressOrAnAutolaunch_runsUnguardedKeepingQtOffTheBus_data();
    void noAddressOrAnAutolaunch_runsUnguardedKeepingQtOffTheBus();
    void platformShowsNoWindow_data();
    void platformShowsNoWindow();
    void windowlessPlatform_data();
    void windowlessPlatform();
    void xDisplay_data();
    void xDisplay();
    void objectPath_isTheIdWithSlashes();
    void secondStart_handsOverItsStartupData();
    void activate_fromACallerThatHasLeft_isIgnored();
    void openAndActions_areNotSupported();
    void startupValue_data();
    void startupValue();
    void activate_withAnAbsurdStartupId_passesNoneOn();
    void activateFlood_isAnsweredWithOneBringToFrontPerInterval();
    void closing_givesTheNameUpThenRefusesActivate();
    void owner_answeringWithAnError_leavesTheStartQueuedForTheName();
    void secondStart_learnsTheRunningCopysDisplay();
    void owner_namingAnAbsurdDisplay_isHandedOverToWithNone_data();
    void owner_namingAnAbsurdDisplay_isHandedOverToWithNone();
    void ownActivate_isIgnored();

private:
    // The bus daemon, kept as a member so that it runs from initTestCase() to cleanupTestCase().
    QProcess bus_;
};

// Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it, which is how libdbus finds the
// session bus. If a check fails here, Qt Test runs none of the tests, so they cannot end up on the
// user's own bus.
void GuardTest::initTestCase()
{
    // --nofork keeps the daemon itself as the QProcess child, so that terminate() reaches it, and
    // --print-address=1 writes the address to standard output, where bus_ can read it.
    bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted(5000))
        QFAIL("dbus-daemon did not start (scripts/deps.sh installs it)");
    // Waits for a whole line, since a partial read would cut the address short.
    QTRY_VERIFY_WITH_TIMEOUT(bus_.canReadLine(), 10000);
    // The line's end is trimmed off, or it would become part of the address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.readLine().trimmed());
    // A launcher or terminal may have left these set for the test program. They would then be
    // handed over by the starts below, and the checks for an empty id or token would fail.
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

void GuardTest::cleanupTestCase()
{
    // Asks the daemon to end and waits for it, so that bus_ is not destroyed while its process
    // still runs.
    bus_.terminate();
    bus_.waitForFinished(5000);
}

void GuardTest::noSessionBus_runsUnguardedSayingWhyInOneLine()
{
    // The address is put back before the first check, because a failing QCOMPARE returns from the
    // function at once and would leave the later tests with a dead address.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/voltrane-test-bus");
    const InstanceProbe probe = FindRunningInstance(kName);
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QCOMPARE(probe.state, InstanceProbe::State::Unguarded);
    QVERIFY(!probe.bus);
    // rfind() with position 0 can match only at the start, so this tests for a prefix; what
    // follows it is not fixed.
    QVERIFY2(probe.errorText.rfind("no session bus: ", 0) == 0, probe.errorText.c_str());
    QVERIFY(probe.errorText.find('\n') == std::string::npos);
}

// The said column is a prefix of the expected text. The runtime folder matters because libdbus
// falls back to a socket there when no address is set, so the rows without an address must also
// rule that socket out.
void GuardTest::noAddressOrAnAutolaunch_runsUnguardedKeepingQtOffTheBus_data()
{
    QTest::addColumn<QByteArray>("address");  // "-" for unset
    QTest::addColumn<QByteArray>("runtimeDir");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("no address, no runtime folder") << QByteArray("-") << QByteArray("-")
                                                   << QByteArray("no session bus: DBUS_SESSION_BUS_ADDRESS is not set");
    QTest::newRow("no address, no socket in the runtime folder")
        << QByteArray("-") << QByteArray("/nonexistent/voltrane-runtime")
        << QByteArray("no session bus: DBUS_SESSION_BUS_ADDRESS is not set");
    QTest::newRow("autolaunch") << QByteArray("autolaunch:") << QByteArray("-")
                                << QByteArray("no session bus: its address is of a kind the guard does not wait for");
    // An address may list several entries parted by semicolons. The row expects the whole list to
    // be turned down for its autolaunch entry, though a plain socket stands first.
    QTest::newRow("a socket, then autolaunch")
        << QByteArray("unix:path=/nonexistent/voltrane-test-bus;autolaunch:") << QByteArray("-")
        << QByteArray("no session bus: its address is of a kind the guard does not wait for");
    QTest::newRow("not an address") << QByteArray("nonsense") << QByteArray("-") << QByteArray("no session bus: ");
}

// Sets up the row's environment, probes, and notes what the probe left in the address variable
// before restoring it. The "nonsense" row is held only to the state and the message, not to the
// address left for Qt.
void GuardTest::noAddressOrAnAutolaunch_runsUnguardedKeepingQtOffTheBus()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, runtimeDir);
    QFETCH(QByteArray, said);
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // qgetenv() gives an empty value both for an unset variable and for an empty one, so whether
    // it was set is remembered separately and an unset one is unset again.
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    address == "-" ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    runtimeDir == "-" ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtimeDir);
    const InstanceProbe probe = FindRunningInstance(kName);
    // Has to be read before the next line restores the address: this value, changed by
    // FindRunningInstance() itself, is what the last check looks at.
    const QByteArray forQt = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
    hadRuntime ? qputenv("XDG_RUNTIME_DIR", savedRuntime) : qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(probe.state, InstanceProbe::State::Unguarded);
    QVERIFY(!probe.bus);
    QVERIFY2(probe.errorText.rfind(said.toStdString(), 0) == 0, probe.errorText.c_str());
    // Qt, which would autolaunch a bus or wait on one, finds an address
    // that fails at once.
    if (address != "nonsense")
        QCOMPARE(forQt, QByteArray("disabled:"));
}

// The rows fix the order of precedence: the last -platform or --platform that has a value beats
// QT_QPA_PLATFORM. Of a list only the first entry counts, so "offscreen;xcb" shows no window while
// "xcb;offscreen" does. Case and anything after a colon are ignored.
void GuardTest::platformShowsNoWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("environment");  // QT_QPA_PLATFORM; "-" for unset
    QTest::addColumn<bool>("showsNoWindow");
    QTest::newRow("nothing") << QStringList{} << QByteArray("-") << false;
    QTest::newRow("xcb") << QStringList{} << QByteArray("xcb") << false;
    QTest::newRow("wayland") << QStringList{} << QByteArray("wayland") << false;
    QTest::newRow("offscreen") << QStringList{} << QByteArray("offscreen") << true;
    QTest::newRow("minimal, any case") << QStringList{} << QByteArray("Minimal") << true;
    QTest::newRow("offscreen with options") << QStringList{} << QByteArray("offscreen:fontengine=freetype") << true;
    QTest::newRow("offscreen first of a list") << QStringList{} << QByteArray("offscreen;xcb") << true;
    QTest::newRow("offscreen after xcb") << QStringList{} << QByteArray("xcb;offscreen") << false;
    QTest::newRow("-platform over the environment") << QStringList{"-platform", "offscreen"} << QByteArray("xcb") << true;
    QTest::newRow("--platform") << QStringList{"--platform", "minimal"} << QByteArray("-") << true;
    QTest::newRow("-platform xcb over offscreen") << QStringList{"-platform", "xcb"} << QByteArray("offscreen") << false;
    QTest::newRow("the last -platform") << QStringList{"-platform", "offscreen", "-platform", "xcb"} << QByteArray("-") << false;
    // An option with nothing after it must not read past the arguments; the environment's value
    // decides instead.
    QTest::newRow("-platform without a value") << QStringList{"-platform"} << QByteArray("offscreen") << true;
}

void GuardTest::platformShowsNoWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, environment);
    QFETCH(bool, showsNoWindow);
    // Owns the bytes argv points into, so it is filled completely first and left alone until the
    // call is over.
    std::vector<QByteArray> texts{"voltrane"};
    for (const QString &a : arguments)
        texts.push_back(a.toUtf8());
    std::vector<char *> argv;
    // By reference on purpose: data() of a loop copy would point into memory freed at the end of
    // each round.
    for (QByteArray &t : texts)
        argv.push_back(t.data());
    // As in main(), a null pointer follows the arguments without being counted: for "-platform
    // offscreen" argc is 3 and argv has 4 entries.
    argv.push_back(nullptr);
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    environment == "-" ? qunsetenv("QT_QPA_PLATFORM") : qputenv("QT_QPA_PLATFORM", environment);
    const bool result = voltrane::guard::platformShowsNoWindow(static_cast<int>(texts.size()), argv.data());
    qputenv("QT_QPA_PLATFORM", saved);
    QCOMPARE(result, showsNoWindow);
}

// Here the name stands alone, with no list or options to take apart. An empty name counts as a
// platform that does show windows.
void GuardTest::windowlessPlatform_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("windowless");
    QTest::newRow("xcb") << QStringLiteral("xcb") << false;
    QTest::newRow("wayland") << QStringLiteral("wayland") << false;
    QTest::newRow("offscreen") << QStringLiteral("offscreen") << true;
    QTest::newRow("minimal") << QStringLiteral("minimal") << true;
    QTest::newRow("any case") << QStringLiteral("Offscreen") << true;
    QTest::newRow("empty") << QString() << false;
}

void GuardTest::windowlessPlatform()
{
    QFETCH(QString, platform);
    QFETCH(bool, windowless);
    QCOMPARE(voltrane::guard::isWindowlessPlatform(platform.toStdString()), windowless);
}

// The rows bring different spellings of one display to one form, so that two copies can be
// compared by text. The screen number goes, and a "unix" host or protocol becomes the empty host:
// ":1.0", "unix:1" and "unix/:1.2" all give ":1". A value that is not acceptable gives an empty
// text.
void GuardTest::xDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("environment");  // DISPLAY; "-" for unset
    QTest::addColumn<QByteArray>("display");
    QTest::newRow("none") << QStringList{} << QByteArray("-") << QByteArray();
    QTest::newRow(":1") << QStringList{} << QByteArray(":1") << QByteArray(":1");
    QTest::newRow("a screen") << QStringList{} << QByteArray(":1.0") << QByteArray(":1");
    QTest::newRow("unix host") << QStringList{} << QByteArray("unix:1") << QByteArray(":1");
    QTest::newRow("unix protocol") << QStringList{} << QByteArray("unix/:1.2") << QByteArray(":1");
    QTest::newRow("over TCP") << QStringList{} << QByteArray("localhost:10.0") << QByteArray("localhost:10");
    // Only a dot after the colon starts a screen number, so the host keeps its own dots.
    QTest::newRow("a host with dots") << QStringList{} << QByteArray("host.example:0.1") << QByteArray("host.example:0");
    QTest::newRow("-display over the environment") << QStringList{"-display", ":3.0"} << QByteArray(":1") << QByteArray(":3");
    QTest::newRow("--display") << QStringList{"--display", ":4"} << QByteArray("-") << QByteArray(":4");
    QTest::newRow("the last -display") << QStringList{"-display", ":3", "-display", ":5"} << QByteArray("-")
                                       << QByteArray(":5");
    QTest::newRow("-display without a value") << QStringList{"-display"} << QByteArray(":1") << QByteArray(":1");
    QTest::newRow("a line break") << QStringList{} << QByteArray(":1\nremove") << QByteArray();
    QTest::newRow("a space") << QStringList{} << QByteArray("a b:1") << QByteArray();
    // 254 letters and the two characters of ":1" make 256 bytes, which is expected to give no
    // display at all.
    QTest::newRow("256 bytes") << QStringList{} << QByteArray(254, 'h') + ":1" << QByteArray();
}

void GuardTest::xDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, environment);
    QFETCH(QByteArray, display);
    std::vector<QByteArray> texts{"voltrane"};
    for (const QString &a : arguments)
        texts.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    const QByteArray saved = qgetenv("DISPLAY");
    // Remembers whether DISPLAY was set at all, so that an unset one does not come back as an
    // empty one.
    const bool had = qEnvironmentVariableIsSet("DISPLAY");
    environment == "-" ? qunsetenv("DISPLAY") : qputenv("DISPLAY", environment);
    const std::string result = voltrane::guard::xDisplayOf(static_cast<int>(texts.size()), argv.data());
    had ? qputenv("DISPLAY", saved) : qunsetenv("DISPLAY");
    QCOMPARE(QByteArray::fromStdString(result), display);
}

void GuardTest::objectPath_isTheIdWithSlashes()
{
    QCOMPARE(voltrane::guard::objectPathOf("org.example.app"), std::string("/org/example/app"));
    // The configured id is a bus name whose path libdbus accepts.
    QVERIFY(dbus_validate_bus_name(voltrane::identity::kAppId, nullptr));
    // Not implied by the check above: a bus name may contain a hyphen, for instance, but an object
    // path may not.
    QVERIFY(dbus_validate_path(voltrane::guard::objectPathOf(voltrane::identity::kAppId).c_str(), nullptr));
}

// The first copy and its service live on this thread while the second start runs on another
// through whileServing(), as the service can answer only while this thread's event loop turns.
void GuardTest::secondStart_handsOverItsStartupData()
{
    InstanceProbe first = FindRunningInstance(kName);
    QCOMPARE(first.state, InstanceProbe::State::First);
    QVERIFY(first.bus);
    // Compares unique names, so the owner must be the very connection the probe returned and not
    // just some connection.
    QCOMPARE(ownerOf(kName), std::string(dbus_bus_get_unique_name(first.bus->connection)));
    ApplicationService service(first.bus, kName);
    // A spy records only what is emitted after its creation, so it has to exist before anything is
    // handed over.
    QSignalSpy activations(&service, &ApplicationService::activationRequested);

    qputenv("DESKTOP_STARTUP_ID", "launcher-42_TIME1234");
    qputenv("XDG_ACTIVATION_TOKEN", "token \"with\" quotes");
    // The variables belong to the whole process. They are set before the worker thread starts and
    // unset after it has finished, so nothing changes them while the start reads them.
    const InstanceProbe second = whileServing([] { return FindRunningInstance(kName); });
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    QCOMPARE(second.state, InstanceProbe::State::HandedOver);
    QVERIFY(!second.bus);
    // Waits rather than compares at once: the second start has its answer by now, but the signal
    // may still be due in this thread's event loop.
    QTRY_COMPARE(activations.count(), 1);
    QCOMPARE(activations.at(0).at(0).toByteArray(), QByteArray("launcher-42_TIME1234"));
    QCOMPARE(activations.at(0).at(1).toByteArray(), QByteArray("token \"with\" quotes"));

    // Without platform data of its own, and an id the bus cannot carry: empty.
    qputenv("DESKTOP_STARTUP_ID", "\xff\xfe");
    // A D-Bus string must be valid UTF-8, and the bytes FF and FE cannot occur in it. The
    // hand-over still has to succeed, with only the id left out.
    const InstanceProbe third = whileServing([] { return FindRunningInstance(kName); });
    qunsetenv("DESKTOP_STARTUP_ID");
    QCOMPARE(third.state, InstanceProbe::State::HandedOver);
    QTRY_COMPARE(activations.count(), 2);
    QCOMPARE(activations.at(1).at(0).toByteArray(), QByteArray());
    QCOMPARE(activations.at(1).at(1).toByteArray(), QByteArray());
}

void GuardTest::activate_fromACallerThatHasLeft_isIgnored()
{
    InstanceProbe first = FindRunningInstance(kName);
    QCOMPARE(first.state, InstanceProbe::State::First);
    ApplicationService service(first.bus, kName);
    QSignalSpy activations(&service, &ApplicationService::activationRequested);

    // A start that gave up and left while the owner did not run.
    {
        // The scope closes this connection before this thread runs its event loop again, so the
        // service first sees the call when its sender is already gone.
        Connection gone = rawConnection();
        const std::string path = voltrane::guard::objectPathOf(kName);
        DBusMessage *call = activateCall(kName, path.c_str());
        dbus_connection_send(gone.get(), call, nullptr);
        // Sending only queues the message; closing without the flush could drop it before it
        // reached the bus.
        dbus_connection_flush(gone.get());
        dbus_message_unref(call);
    }
    // One that waits: the bus delivers it after the first.
    qputenv("DESKTOP_STARTUP_ID", "waiting_TIME1");
    const InstanceProbe waiting = whileServing([] { return FindRunningInstance(kName); });
    qunsetenv("DESKTOP_STARTUP_ID");
    QCOMPARE(waiting.state, InstanceProbe::State::HandedOver);
    // One signal, carrying the second caller's id, shows that the earlier call was dropped: had it
    // been taken, it would have come first, with an empty id.
    QTRY_COMPARE(activations.count(), 1);
    QCOMPARE(activations.at(0).at(0).toByteArray(), QByteArray("waiting_TIME1"));
}

// Members the interface does have but this program does not offer are told apart from one it
// lacks: NotSupported for Open and ActivateAction, UnknownMethod for Quit. The closing Activate
// shows that the service still works after the refusals.
void GuardTest::openAndActions_areNotSupported()
{
    InstanceProbe first = FindRunningInstance(kName);
    QCOMPARE(first.state, InstanceProbe::State::First);
    ApplicationService service(first.bus, kName);
    QSignalSpy activations(&service, &ApplicationService::activationRequested);
    QCOMPARE(whileServing([] { return callApplication("Open"); }), std::string(DBUS_ERROR_NOT_SUPPORTED));
    QCOMPARE(whileServing([] { return callApplication("ActivateAction"); }), std::string(DBUS_ERROR_NOT_SUPPORTED));
    QCOMPARE(whileServing([] { return callApplication("Quit"); }), std::string(DBUS_ERROR_UNKNOWN_METHOD));
    QCOMPARE(activations.count(), 0);
    QCOMPARE(whileServing([] { return callApplication("Activate"); }), std::string());
    QTRY_COMPARE(activations.count(), 1);
}

// The rows draw the limits of an acceptable value: 1 to 255 bytes, with spaces and quotes allowed,
// but no control characters, no DEL and nothing beyond ASCII.
void GuardTest::startupValue_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("passedOn");
    QTest::newRow("a launcher's id") << QByteArray("launcher-42_TIME1234") << true;
    QTest::newRow("with spaces and quotes") << QByteArray("token \"with\" quotes") << true;
    QTest::newRow("255 bytes") << QByteArray(255, 'x') << true;
    QTest::newRow("256 bytes") << QByteArray(256, 'x') << false;
    QTest::newRow("1 MB") << QByteArray(1 << 20, 'x') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("a tab") << QByteArray("id\twith_TIME1") << false;
    QTest::newRow("a line break") << QByteArray("id\nremove: ID=other") << false;
    QTest::newRow("DEL") << QByteArray("id\x7f") << false;
    // Valid UTF-8 that the bus could carry, so the rule is narrower than what D-Bus itself
    // demands.
    QTest::newRow("UTF-8 letters") << QByteArray("\xd0\xb8\xd0\xb4") << false;
}

void GuardTest::startupValue()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, passedOn);
    // The length is passed along, so the bytes are judged by count and not up to a terminator.
    QCOMPARE(voltrane::guard::isStartupValue(value.constData(), static_cast<std::size_t>(value.size())), passedOn);
}

// An unacceptable id is tested on both sides: first sent by a raw caller, so that the service must
// drop it, then set in a start's environment, so that the start must leave it out. Either way the
// activation itself still counts.
void GuardTest::activate_withAnAbsurdStartupId_passesNoneOn()
{
    InstanceProbe first = FindRunningInstance(kName);
    QCOMPARE(first.state, InstanceProbe::State::First);
    ApplicationService service(first.bus, kName);
    QSignalSpy activations(&service, &ApplicationService::activationRequested);
    // Straight from a caller (a start's environment cannot carry a megabyte).
    const std::string huge(1 << 20, 'x');
    // 1 << 20 is 1,048,576 bytes. The caller gets a plain answer, not an error; only the id is
    // lost.
    QCOMPARE(whileServing([&] { return callApplication("Activate", huge.c_str()); }), std::string());
    QTRY_COMPARE(activations.count(), 1);
    QCOMPARE(activations.at(0).at(0).toByteArray(), QByteArray());
    // And from a start: its own id is not sent.
    QTest::qWait(2 * static_cast<int>(voltrane::guard::kActivateInterval.count()));
    // 300 bytes is past the limit of 255. The wait before this keeps the rate limit from merging
    // this activation with the last.
    qputenv("DESKTOP_STARTUP_ID", QByteArray(300, 'y'));
    const InstanceProbe second = whileServing([] { return FindRunningInstance(kName); });
    qunsetenv("DESKTOP_STARTUP_ID");
    QCOMPARE(second.state, InstanceProbe::State::HandedOver);
    QTRY_COMPARE(activations.count(), 2);
    QCOMPARE(activations.at(1).at(0).toByteArray(), QByteArray());
}

void GuardTest::activateFlood_isAnsweredWithOneBringToFrontPerInterval()
{
    InstanceProbe first = FindRunningInstance(kName);
    QCOMPARE(first.state, InstanceProbe::State::First);
    ApplicationService service(first.bus, kName);
    QSignalSpy activations(&service, &ApplicationService::activationRequested);

    // 500 calls on one connection as fast as it sends them; each answered.
    constexpr int kCalls = 500;
    // One connection for all the calls, because the bus keeps the order of messages from one
    // sender; that makes flood-499 the latest id.
    Connection flood = rawConnection();
    const std::string path = voltrane::guard::objectPathOf(kName);
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
        const std::string id = "flood-" + std::to_string(i) + "_TIME1";
        DBusMessage *call = activateCall(kName, path.c_str(), id);
        dbus_connection_send(flood.get(), call, nullptr);
        // The queue holds a reference of its own, so the message can be released before it has
        // gone out.
        dbus_message_unref(call);
    }
    dbus_connection_flush(flood.get());
    int answered = 0;
    // Takes in whatever has arrived without blocking and adds it to the running count. QTRY_VERIFY
    // calls it again and again and runs the event loop in between, which lets the service on this
    // same thread answer without a second thread.
    auto collect = [&] {
        dbus_connection_read_write(flood.get(), 0);
        while (DBusMessage *m = dbus_connection_pop_message(flood.get())) {
            // Adds 1 for a plain answer only. Errors do not count, nor do signals such as the
            // NameAcquired the bus sends to a new connection.
            answered += dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
            dbus_message_unref(m);
        }
        return answered == kCalls;
    };
    QTRY_VERIFY_WITH_TIMEOUT(collect(), 10000);
    const auto took = std::chrono::steady_clock::now() - began;
    // One bring-to-front at once and at most one per interval after it;
    // the last for the latest start's id.
    QTRY_VERIFY(activations.count() >= 1
                && activations.last().at(0).toByteArray() == QByteArray("flood-499_TIME1"));
    // Gives late signals time to appear, so that the count checked below is final.
    QTest::qWait(3 * static_cast<int>(voltrane::guard::kActivateInterval.count()));
    // Dividing two durations gives a whole number, rounded down: 2.5 intervals count as 2 and
    // allow up to 5 signals. The 3 added leaves room for the one sent at once and for those that
    // come after the time was taken.
    const auto intervals = took / voltrane::guard::kActivateInterval;
    QVERIFY2(activations.count() <= intervals + 3,
             qPrintable(QStringLiteral("%1 bring-to-fronts for %2 calls in %3 intervals")
                            .arg(activations.count()).arg(kCalls).arg(intervals)));
}

void GuardTest::closing_givesTheNameUpThenRefusesActivate()
{
    InstanceProbe first = FindRunningInstance(kName);
    QCOMPARE(first.state, InstanceProbe::State::First);
    ApplicationService service(first.bus, kName);
    QSignalSpy activations(&service, &ApplicationService::activationRequested);
    service.close();
    // Polled, since the daemon handles the release in its own time.
    QTRY_COMPARE(ownerOf(kName), std::string());
    // The connection stays open while the copy ends: a call still reaches it.
    const std::string unique = dbus_bus_get_unique_name(first.bus->connection);
    Connection caller = rawConnection();
    // Addressed to the unique name, as the bus no longer leads kName to this connection.
    DBusMessage *call = activateCall(unique.c_str(), voltrane::guard::objectPathOf(kName).c_str());
    const std::string error = whileServing([&] {
        DBusError e;
        dbus_error_init(&e);
        DBusMessage *reply = dbus_connection_send_with_reply_and_block(caller.get(), call, 5000, &e);
        std::string name = reply ? "" : e.name;
        if (reply)
            dbus_message_unref(reply);
        dbus_error_free(&e);
        return name;
    });
    // The lambda used call and caller by reference; that holds because whileServing() returns only
    // once the work is done.
    dbus_message_unref(call);
    // The closing copy has to refuse outright, so that the caller is not left waiting for its
    // timeout.
    QCOMPARE(error, std::string(DBUS_ERROR_FAILED));
    // That nothing happens can be shown only by waiting longer than a delayed signal would take.
    QTest::qWait(2 * static_cast<int>(voltrane::guard::kActivateInterval.count()));
    QCOMPARE(activations.count(), 0);
    // A start meanwhile is the first copy.
    const InstanceProbe next = FindRunningInstance(kName);
    // The old connection is still open here, so it is the name given up, not a disconnect, that
    // makes this start the first.
    QCOMPARE(next.state, InstanceProbe::State::First);
}

// This thread plays the owner with plain libdbus calls while the start runs on another. The failed
// hand-over must not cost the start its place in the queue for the name.
void GuardTest::owner_answeringWithAnError_leavesTheStartQueuedForTheName()
{
    // An owner that answers Activate with an error.
    Connection owner = rawConnection();
    QCOMPARE(dbus_bus_request_name(owner.get(), kName, 0, nullptr), DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    auto start = std::async(std::launch::async, [] { return FindRunningInstance(kName); });
    while (start.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        // Blocks for up to 20 ms waiting for traffic, which also keeps the loop from spinning.
        dbus_connection_read_write(owner.get(), 20);
        while (DBusMessage *call = dbus_connection_pop_message(owner.get())) {
            // Other messages, such as the bus's own signals, are taken off the queue and released
            // unanswered.
            if (dbus_message_is_method_call(call, "org.freedesktop.Application", "Activate")) {
                DBusMessage *error = dbus_message_new_error(call, "org.example.Error.Broken", "broken");
                dbus_connection_send(owner.get(), error, nullptr);
                dbus_message_unref(error);
            }
            dbus_message_unref(call);
        }
        // Pushes the answer out now; the start is blocked until it gets it.
        dbus_connection_flush(owner.get());
    }
    const InstanceProbe probe = start.get();
    QCOMPARE(probe.state, InstanceProbe::State::Unanswered);
    QVERIFY2(probe.errorText.find("org.example.Error.Broken: broken") != std::string::npos, probe.errorText.c_str());
    // The probe has to keep its connection, because the queued request for the name lives only as
    // long as that does.
    QVERIFY(probe.bus);
    QCOMPARE(ownerOf(kName), std::string(dbus_bus_get_unique_name(owner.get())));
    // The owner ends: the start that opened its own window owns the name.
    owner.reset();
    // Closing the owner's connection makes the bus pass the name to the next in the queue, with no
    // further request from the start. Polled, as the daemon notices the close in its own time.
    QTRY_COMPARE(ownerOf(kName), std::string(dbus_bus_get_unique_name(probe.bus->connection)));
}

// Checks both directions of the exchange: the start learns the running copy's display only if it
// differs from its own, and in that case its startup id is not passed on.
void GuardTest::secondStart_learnsTheRunningCopysDisplay()
{
    InstanceProbe first = FindRunningInstance(kName);
    QCOMPARE(first.state, InstanceProbe::State::First);
    ApplicationService service(first.bus, kName);
    service.setDisplayName(":7");
    QSignalSpy activations(&service, &ApplicationService::activationRequested);
    struct Row {
        const char *startDisplay;
        const char *told;  // the running copy's display, as the start learns it
        const char *passedOn;  // the start's startup id, as the running copy takes it
    };
    const Row rows[] = {
        {":8", ":7", ""},  // another display: its launcher is not the running copy's to tell
        {":7", "", "start_TIME1"},
        {"", "", "start_TIME1"},  // a start that tells none
    };
    qputenv("DESKTOP_STARTUP_ID", "start_TIME1");
    for (const Row &row : rows) {
        // Lets the rate limit of the previous row run out, so that each row's activation gives a
        // signal of its own.
        QTest::qWait(2 * static_cast<int>(voltrane::guard::kActivateInterval.count()));
        // The spy runs through all the rows, so each one is measured against the count before it.
        const int before = activations.count();
        const InstanceProbe second = whileServing([&] { return FindRunningInstance(kName, row.startDisplay); });
        QCOMPARE(second.state, InstanceProbe::State::HandedOver);
        QCOMPARE(second.runningDisplay, std::string(row.told));
        QTRY_COMPARE(activations.count(), before + 1);
        QCOMPARE(activations.last().at(0).toByteArray(), QByteArray(row.passedOn));
    }
    // One this copy could not name (a variable set to anything): none.
    service.setDisplayName("bad\nname");
    QTest::qWait(2 * static_cast<int>(voltrane::guard::kActivateInterval.count()));
    // ":8" differs from the running copy's display, the case in which the first row was told one,
    // so the empty result comes from the unusable name.
    const InstanceProbe third = whileServing([] { return FindRunningInstance(kName, ":8"); });
    qunsetenv("DESKTOP_STARTUP_ID");
    QCOMPARE(third.state, InstanceProbe::State::HandedOver);
    QCOMPARE(third.runningDisplay, std::string());
}

// Only ":9" is to reach the probe. With the other rows the hand-over still succeeds, but the
// display is treated as not told.
void GuardTest::owner_namingAnAbsurdDisplay_isHandedOverToWithNone_data()
{
    QTest::addColumn<QByteArray>("display");  // "-": a number instead of a string
    QTest::newRow("a sane one") << QByteArray(":9");
    QTest::newRow("256 bytes") << QByteArray(254, 'h') + ":1";
    QTest::newRow("a line break") << QByteArray(":1\n:2");
    QTest::newRow("an escape") << QByteArray(":1\x1b[2J");
    QTest::newRow("UTF-8 letters") << QByteArray("\xd0\xb8:1");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a string") << QByteArray("-");
}

// The owner is played by hand on this thread, since an ApplicationService could not be made to
// send such answers.
void GuardTest::owner_namingAnAbsurdDisplay_isHandedOverToWithNone()
{
    QFETCH(QByteArray, display);
    // An owner that answers Activate with what it likes.
    Connection owner = rawConnection();
    QCOMPARE(dbus_bus_request_name(owner.get(), kName, 0, nullptr), DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    auto start = std::async(std::launch::async, [] { return FindRunningInstance(kName); });
    while (start.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        dbus_connection_read_write(owner.get(), 20);
        while (DBusMessage *call = dbus_connection_pop_message(owner.get())) {
            if (dbus_message_is_method_call(call, "org.freedesktop.Application", "Activate")) {
                DBusMessage *reply = dbus_message_new_method_return(call);
                const char *text = display.constData();
                const dbus_uint32_t number = 9;
                // The row "-" sends a number where a string is expected, which tests the type
                // check of the start. Other texts are appended only if they are valid UTF-8, as
                // libdbus requires of its callers.
                if (display == "-")
                    dbus_message_append_args(reply, DBUS_TYPE_UINT32, &number, DBUS_TYPE_INVALID);
                else if (dbus_validate_utf8(text, nullptr))
                    dbus_message_append_args(reply, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
                dbus_connection_send(owner.get(), reply, nullptr);
                dbus_message_unref(reply);
            }
            dbus_message_unref(call);
        }
        dbus_connection_flush(owner.get());
    }
    const InstanceProbe probe = start.get();
    QCOMPARE(probe.state, InstanceProbe::State::HandedOver);
    // The state checked above is the same for every row; the display alone separates the good
    // answer from the rest.
    QCOMPARE(probe.runningDisplay, std::string(display == ":9" ? ":9" : ""));
}

void GuardTest::ownActivate_isIgnored()
{
    InstanceProbe first = FindRunningInstance(kName);
    QCOMPARE(first.state, InstanceProbe::State::First);
    ApplicationService service(first.bus, kName);
    QSignalSpy activations(&service, &ApplicationService::activationRequested);
    // As a start sends one along with its request for the name, before it
    // knows the name is its own.
    const std::string path = voltrane::guard::objectPathOf(kName);
    DBusMessage *call = activateCall(kName, path.c_str());
    // Sent on the connection that owns the name, so the bus delivers it back to its sender, and
    // the service can tell it by the sender's unique name.
    dbus_connection_send(first.bus->connection, call, nullptr);
    dbus_message_unref(call);
    // Three intervals are enough for a signal held back by the rate limit to show up as well.
    QTest::qWait(3 * static_cast<int>(voltrane::guard::kActivateInterval.count()));
    QCOMPARE(activations.count(), 0);
    // Another's is taken.
    QCOMPARE(whileServing([] { return callApplication("Activate"); }), std::string());
    // Shows that the silence before was due to the sender and not to a service that takes no
    // calls.
    QTRY_COMPARE(activations.count(), 1);
}

// Provides an event loop without a GUI, so the tests run where there is no display. The moc file
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(GuardTest)
#include "guard_test.moc"
