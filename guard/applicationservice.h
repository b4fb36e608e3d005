#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <string>

struct DBusConnection;  // libdbus
struct DBusMessage;
class QSocketNotifier;

// The running copy's side of the single-copy guard on the session bus
// (instanceguard.h): the org.freedesktop.Application object a later start
// calls Activate on.
namespace voltrane::guard {

inline constexpr char kApplicationInterface[] = "org.freedesktop.Application";

// The object path of an application id: "/" and the id with its dots as
// slashes (org.example.app: /org/example/app), as desktop launchers expect.
std::string objectPathOf(const char *appId);

// Whether Qt will run on a platform that shows no window to anyone
// (offscreen, minimal): from -platform / --platform, else QT_QPA_PLATFORM.
// Such a copy neither takes the name nor hands over.
bool platformShowsNoWindow(int argc, char **argv);

// Serves org.freedesktop.Application at the application id's object path on
// the connection FindRunningInstance kept (none: does nothing). Calls that
// arrived before it existed wait on the connection and are answered once
// the event loop runs. Activate is acted on only while its caller is still
// on the bus; Open and ActivateAction are answered "not supported".
class ApplicationService : public QObject {
    Q_OBJECT
public:
    ApplicationService(std::shared_ptr<DBusConnection> bus, const char *appId, QObject *parent = nullptr);
    ~ApplicationService() override;

signals:
    // A start asks for the window; its platform data's desktop-startup-id
    // and activation-token (empty where it had none).
    void activationRequested(const QByteArray &startupId, const QByteArray &activationToken);

private:
    void dispatch();
    bool handle(DBusMessage *message);

    std::shared_ptr<DBusConnection> bus_;
    std::string path_;
    QSocketNotifier *notifier_ = nullptr;
};

}  // namespace voltrane::guard
