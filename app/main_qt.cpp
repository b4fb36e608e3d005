#include "guard/activationserver.h"
#include "guard/display.h"
#include "guard/instanceguard.h"
#include "guard/markerkeeper.h"
#include "guard/markerplace.h"
#include "guard/startupnotification.h"
#include "guard/windowwatch.h"
#include "identity/identity.h"
#include "ui/qt/lookandfeel.h"
#include "ui/qt/mainform.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <optional>

namespace {

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/voltrane/icons/voltrane-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Shows the window to the user who just started the program again.
void bringToFront(QWidget &window, const QByteArray &token)
{
    // On Wayland the compositor lets us take the focus with the token the
    // second copy was started with.
    if (!token.isEmpty() && QGuiApplication::platformName() == QLatin1String("wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", token);
    window.show();
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
    // On X11 the launcher of the second copy waits for its start to complete.
    voltrane::guard::completeStartupNotification(window.winId(), token);
}

// Sets QT_QPA_PLATFORM for as long as it lives, then puts back the user's.
class PlatformForQt {
public:
    explicit PlatformForQt(const std::string &platforms)
        : had_(qEnvironmentVariableIsSet("QT_QPA_PLATFORM")), saved_(qgetenv("QT_QPA_PLATFORM"))
    {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platforms));
    }
    ~PlatformForQt() { had_ ? qputenv("QT_QPA_PLATFORM", saved_) : qunsetenv("QT_QPA_PLATFORM"); }

private:
    bool had_;
    QByteArray saved_;
};

}  // namespace

int main(int argc, char *argv[])
{
    // Before the guard, so that a start with no display leaves nothing behind.
    using namespace voltrane;
    using namespace voltrane::qt;
    const guard::Display display = guard::resolveDisplay(argc, argv);
    if (!display.usable()) {
        std::fprintf(stderr, "cannot open the display: %s\n", display.problem.c_str());
        return 1;
    }
    guard::provideRuntimeDirectory();

    using guard::InstanceProbe;
    const InstanceProbe probe = guard::FindRunningInstance(identity::kAppTitle, identity::kMarkerName, display);
    if (probe.state == InstanceProbe::State::HandedOver)
        return 0;
    if (probe.state == InstanceProbe::State::Unguarded && !probe.errorText.empty())
        std::fprintf(stderr, "running without the single-copy guard: %s\n", probe.errorText.c_str());

    // Qt opens the display the marker is named after (and wastes no time on
    // a compositor that is not there), through its -platform argument when
    // there is one. Programs we start get the user's value.
    std::optional<PlatformForQt> platform(std::in_place, display.platformList);
    if (display.platformArgument > 0)
        argv[display.platformArgument] = const_cast<char *>(display.platformList.c_str());
    QApplication app(argc, argv);
    platform.reset();
    const QString title = QString::fromUtf8(identity::kAppTitle);
    QApplication::setApplicationName(title);
    QGuiApplication::setDesktopFileName(QStringLiteral("voltrane"));
    if (!applyApplicationLook(app))
        qWarning("Qt's Russian translations are not installed: its own texts stay in English");

    if (probe.state == InstanceProbe::State::Failed) {
        QMessageBox box(QMessageBox::NoIcon, title, QString::fromStdString(probe.errorText),
                        QMessageBox::Ok);
        box.exec();
        return 1;  // the program did not start: say so to whoever started it
    }

    if (probe.state == InstanceProbe::State::First && probe.channelFd < 0)
        qWarning("no hand-over for later copies yet: %s", probe.errorText.c_str());

    TMainForm mainForm;
    guard::ActivationServer activation(probe.channelFd, QByteArray(identity::kAppTitle));
    QObject::connect(&activation, &guard::ActivationServer::activationRequested, &mainForm,
                     [&mainForm](const QByteArray &token) { bringToFront(mainForm, token); });
    // The icon is six images to decode and send, and the marker and the
    // window need no watching yet: none of it is needed for the window's
    // first paint, so all of it follows right after it.
    guard::MarkerKeeper marker(probe, activation);
    QObject::connect(&mainForm, &TMainForm::firstPainted, &mainForm, [&mainForm, &marker] {
        QApplication::setWindowIcon(applicationIcon());
        marker.start();
        guard::endWhenWindowDestroyed(mainForm.windowHandle());
    }, Qt::QueuedConnection);
    mainForm.show();
    return QApplication::exec();
}
