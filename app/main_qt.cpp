#include "guard/applicationservice.h"
#include "guard/instanceguard.h"
#include "guard/startupnotification.h"
#include "identity/identity.h"
#include "ui/qt/idlecaret.h"
#include "ui/qt/lookandfeel.h"
#include "ui/qt/mainform.h"

#include <QApplication>
#include <QIcon>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A caller that closed descriptors 0-2 would otherwise have the bus
// connection or the display take them, and a warning written "to stderr"
// land in that stream.
void openMissingStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) != fd)
            return;  // not the lowest free descriptor after all: leave the rest as they are
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/voltrane/icons/voltrane-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Shows the window the user last worked in — the About window or an error
// box over the main window, else the main window — to the user who has just
// started the program again.
void bringToFront(QWidget &mainWindow, const QByteArray &startupId, const QByteArray &activationToken)
{
    mainWindow.setWindowState(mainWindow.windowState() & ~Qt::WindowMinimized);
    mainWindow.show();
    mainWindow.raise();
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = &mainWindow;
    window->raise();
    // On Wayland the compositor lets us take the focus with the token of the
    // start; Qt hands XDG_ACTIVATION_TOKEN to the compositor and clears it.
    if (!activationToken.isEmpty() && QGuiApplication::platformName() == QLatin1String("wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    window->activateWindow();
    // On X11 the launcher of that start waits for it to complete.
    voltrane::guard::completeStartupNotification(window->winId(), startupId);
}

}  // namespace

int main(int argc, char *argv[])
{
    openMissingStandardStreams();
    using namespace voltrane;
    using namespace voltrane::qt;
    using guard::InstanceProbe;

    InstanceProbe probe;
    probe.state = InstanceProbe::State::Unguarded;
    if (!guard::platformShowsNoWindow(argc, argv))
        probe = guard::FindRunningInstance(identity::kAppTitle, identity::kAppId);
    switch (probe.state) {
    case InstanceProbe::State::HandedOver:
        return 0;
    case InstanceProbe::State::Unanswered:
        std::fprintf(stderr, "opening a window of its own: %s\n", probe.errorText.c_str());
        break;
    case InstanceProbe::State::Unguarded:
        if (!probe.errorText.empty())
            std::fprintf(stderr, "running without the single-copy guard: %s\n", probe.errorText.c_str());
        break;
    default:
        break;
    }

    QApplication app(argc, argv);
    const QString title = QString::fromUtf8(identity::kAppTitle);
    QApplication::setApplicationName(title);
    QGuiApplication::setDesktopFileName(QString::fromUtf8(identity::kAppId));
    if (!applyApplicationLook(app))
        qWarning("Qt's Russian translations are not installed: its own texts stay in English");

    TMainForm mainForm;
    // Before the event loop dispatches anything: a start that called while
    // this copy was starting is answered once the loop runs.
    guard::ApplicationService service(probe.bus, identity::kAppId);
    QObject::connect(&service, &guard::ApplicationService::activationRequested, &mainForm,
                     [&mainForm](const QByteArray &startupId, const QByteArray &token) {
                         bringToFront(mainForm, startupId, token);
                     });
    // The icon is six images to decode and send, not needed for the
    // window's first paint: it follows right after it.
    QObject::connect(&mainForm, &TMainForm::firstPainted, &mainForm,
                     [] { QApplication::setWindowIcon(applicationIcon()); }, Qt::QueuedConnection);
    IdleCaret caret;
    mainForm.show();
    return QApplication::exec();
}
