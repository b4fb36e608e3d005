#pragma once

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct DBusConnection;  // libdbus
struct DBusMessage;
class QSocketNotifier;
class QTimer;

// The running copy's side of the single-copy guard on the session bus
// (instanceguard.h): the org.freedesktop.Application object a later start
// calls Activate on.
namespace voltrane::guard {

struct BusConnection;

inline constexpr char kApplicationInterface[] = "org.freedesktop.Application";

// The object path of an application id: "/" and the id with its dots as
// slashes (org.example.app: /org/example/app), as desktop launchers expect.
std::string objectPathOf(const char *appId);

// Whether Qt will run on a platform that shows no window to anyone
// (offscreen, minimal): from -platform / --platform, else QT_QPA_PLATFORM,
// as far as can be told before Qt starts — of a list, the first entry,
// which Qt takes unless it cannot start. Such a copy neither takes the name
// nor hands over.
bool platformShowsNoWindow(int argc, char **argv);

// Whether the platform Qt runs on (QGuiApplication::platformName()) shows
// no window to anyone: a copy that Qt put on one after all, the entries of
// a list before it having failed, lets the name go.
bool isWindowlessPlatform(std::string_view platformName);

// The longest display name passed between copies.
inline constexpr std::size_t kDisplayNameMax = 255;

// Whether a display name is one to take from another copy or tell one:
// 1 to kDisplayNameMax bytes of printable ASCII without spaces.
bool isDisplayName(const char *name, std::size_t length);

// An X display's name in one spelling for all the names of that display
// (":1", ":1.0", "unix:1" and "unix/:1" are ":1"), to compare two copies'
// displays by.
std::string normalizedXDisplay(std::string_view name);

// The key of a start's platform data that carries its X display
// (xDisplayOf), beside the standard ones.
inline constexpr char kDisplayKey[] = "x11-display";

// The X display a copy opens on X11: Qt's -display / --display argument,
// else DISPLAY, normalized; empty where there is none to tell another copy
// (isDisplayName).
std::string xDisplayOf(int argc, char **argv);

// The longest startup id or activation token passed on: launchers make ids
// of a few dozen bytes; a window manager handed megabytes stalls on them.
inline constexpr std::size_t kStartupValueMax = 255;

// Whether a startup id or activation token is one to pass on to the window
// system: 1 to kStartupValueMax bytes of printable ASCII (a space included).
bool isStartupValue(const char *value, std::size_t length);

// How long after a bring-to-front further Activate calls are gathered into
// one: a start the user makes twice in a row still gets its window at once,
// a flood of calls costs the window manager ten raises a second at most.
inline constexpr std::chrono::milliseconds kActivateInterval{100};

// Serves org.freedesktop.Application at the application id's object path on
// the connection FindRunningInstance kept (none: does nothing). Calls that
// arrived before it existed wait on the connection and are answered once
// the event loop runs. Activate is acted on only while its caller is still
// on the bus; Open and ActivateAction are answered "not supported". Nothing
// here waits on the bus: the caller check is a call whose answer comes
// through the event loop like any other.
class ApplicationService : public QObject {
    Q_OBJECT
public:
    ApplicationService(std::shared_ptr<BusConnection> bus, const char *appId, QObject *parent = nullptr);
    ~ApplicationService() override;

    // The X display this copy's window is on (empty, or not a display
    // name: none). A start that says in its platform data (kDisplayKey)
    // that it is on another is told this one in the answer to its
    // Activate, one string more than the standard's empty answer, so that
    // it can say so and complete its own launcher's startup notification
    // there; this copy does not complete it on its own display, where no
    // launcher waits for it.
    void setDisplayName(const std::string &display);

    // The copy is closing: gives up the name first, so that the bus passes
    // it on to a start in its queue, then answers every Activate held or
    // still to come with an error, which makes such a start look for the
    // new owner (or become it) instead of ending on a window about to go.
    void close();

    // Takes the answer to a caller check (libdbus's filter calls it): true
    // when the message was one.
    bool handleReply(DBusMessage *message);

signals:
    // A start asks for the window; its platform data's desktop-startup-id
    // and activation-token (empty where it had none or one not to pass on).
    void activationRequested(const QByteArray &startupId, const QByteArray &activationToken);

private:
    struct Request {
        QByteArray startupId;
        QByteArray activationToken;
    };
    using Held = std::unique_ptr<DBusMessage, void (*)(DBusMessage *)>;

    void dispatch();
    void flush();
    bool handle(DBusMessage *message);
    void answer(DBusMessage *call, bool taken);
    bool fromAnotherDisplay(DBusMessage *call) const;
    void checkCallerThenActivate(DBusMessage *call);
    void endInterval();

    std::shared_ptr<BusConnection> bus_;
    DBusConnection *connection_ = nullptr;
    std::string appId_;
    std::string path_;
    std::string display_;
    QSocketNotifier *reader_ = nullptr;
    QSocketNotifier *writer_ = nullptr;  // on only while replies wait to be sent
    QTimer *interval_ = nullptr;         // runs for kActivateInterval after a bring-to-front
    std::vector<Held> held_;             // Activate calls that came during the interval
    std::map<unsigned, Request> checks_; // caller checks sent, by their serial
    bool closing_ = false;
};

}  // namespace voltrane::guard
