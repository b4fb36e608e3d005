#include "guard/applicationservice.h"
#include "guard/instanceguard.h"
#include "guard/startupnotification.h"
#include "guard/windowwatch.h"
#include "identity/identity.h"
#include "ui/qt/idlecaret.h"
#include "ui/qt/lookandfeel.h"
#include "ui/qt/mainform.h"

#include <QApplication>
#include <QIcon>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef VOLTRANE_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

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

// Says why this copy goes on as it does, in one line on stderr, without
// ever waiting: a start whose stderr is a pipe no one reads, full or not,
// still opens its window; the line is dropped where it cannot go at once.
void sayOnStderr(const char *what, const std::string &why)
{
    std::string line = std::string(what) + why;
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    line += '\n';
    struct stat target {};
    if (fstat(STDERR_FILENO, &target) != 0)
        return;
    if (S_ISSOCK(target.st_mode)) {
        const ssize_t sent = send(STDERR_FILENO, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        static_cast<void>(sent);
        return;
    }
    if (S_ISFIFO(target.st_mode)) {
        // A non-blocking description of the pipe of our own: the flag on
        // stderr's own would be shared with every process writing to it.
        // A line under the pipe's atomic size goes in whole or not at all.
        const int pipe = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (pipe >= 0) {
            const ssize_t written = write(pipe, line.data(), line.size());
            static_cast<void>(written);
            close(pipe);
            return;
        }
    }
    // A terminal, a file, or a pipe without /proc: only when it takes the
    // line now.
    pollfd ready{STDERR_FILENO, POLLOUT, 0};
    if (poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT)) {
        const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
        static_cast<void>(written);
    }
}

// This start's startup-notification id, where it is one to pass on.
QByteArray ownStartupId()
{
    const char *id = std::getenv("DESKTOP_STARTUP_ID");
    return id && voltrane::guard::isStartupValue(id, std::strlen(id)) ? QByteArray(id) : QByteArray();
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
    // The program writes to no pipe but its standard streams (the bus
    // socket libdbus writes without the signal): a reader that has gone, as
    // for a start whose stderr is a pipe no one reads, must not end the
    // window. libdbus sets the same once it has a connection.
    std::signal(SIGPIPE, SIG_IGN);
    using namespace voltrane;
    using namespace voltrane::qt;
    using guard::InstanceProbe;

    // The guard first, before anything of the GUI exists, though its bus
    // round trips delay the first paint: the name is this copy's before its
    // window can show (a second start must never open a second window), a
    // second copy hands over without connecting to the display, and a bus
    // that does not answer is known before Qt connects to it for its own
    // use, which it would wait on without any limit.
    // The X display this copy opens, read before Qt takes its arguments.
    const std::string display = guard::xDisplayOf(argc, argv);
    InstanceProbe probe;
    probe.state = InstanceProbe::State::Unguarded;
    if (!guard::platformShowsNoWindow(argc, argv))
        probe = guard::FindRunningInstance(identity::kAppId, display);
    switch (probe.state) {
    case InstanceProbe::State::HandedOver:
        // The running copy completes this start's startup notification on
        // its display; one on another leaves it to this start, whose
        // launcher would wait for it.
        if (!probe.runningDisplay.empty()) {
            sayOnStderr("the running copy is on another display: ", probe.runningDisplay);
            guard::completeStartupNotificationOn(display, ownStartupId(), std::chrono::seconds(2));
        }
        // Nothing of the GUI exists and the bus connection has closed: the
        // start ends at once, without the exit handlers of the libraries it
        // has loaded and not used (about 0.2 ms of a hand-over).
        std::_Exit(0);
    case InstanceProbe::State::Unanswered:
        sayOnStderr("opening a window of its own: ", probe.errorText);
        break;
    case InstanceProbe::State::Unguarded:
        if (!probe.errorText.empty())
            sayOnStderr("running without the single-copy guard: ", probe.errorText);
        break;
    default:
        break;
    }

    // The window's first fonts wait for fontconfig to read its configuration
    // and caches, a few milliseconds Qt would spend on this thread when the
    // form asks for its first font: a thread of its own does it meanwhile, as
    // Qt connects to the display. (fontconfig's start is safe on any thread;
    // Qt's own call then finds it done.)
#ifdef VOLTRANE_HAS_FONTCONFIG
    std::thread fontconfig;
    try {
        fontconfig = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // no thread to spare: Qt loads it itself when first asked
    }
#endif
    QApplication app(argc, argv);
#ifdef VOLTRANE_HAS_FONTCONFIG
    if (fontconfig.joinable())
        fontconfig.join();
#endif
    // The platform Qt took: of a list, the first that started. On one that
    // shows no window this copy lets the name go before any window exists
    // (a later start would hand over to nothing).
    const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (guard::isWindowlessPlatform(QGuiApplication::platformName().toStdString()))
        probe.bus.reset();
    const QString title = QString::fromUtf8(identity::kAppTitle);
    QApplication::setApplicationName(title);
    QGuiApplication::setDesktopFileName(QString::fromUtf8(identity::kAppId));
    if (!applyApplicationLook(app))
        qWarning("Qt's Russian translations are not installed: its own texts stay in English");

    TMainForm mainForm;
    // Before the event loop dispatches anything: a start that called while
    // this copy was starting is answered once the loop runs.
    guard::ApplicationService service(probe.bus, identity::kAppId);
    service.setDisplayName(onX11 ? display : std::string());
    QObject::connect(&service, &guard::ApplicationService::activationRequested, &mainForm,
                     [&mainForm](const QByteArray &startupId, const QByteArray &token) {
                         bringToFront(mainForm, startupId, token);
                     });
    // The moment the window is closed the name goes to a start waiting in
    // the bus's queue, and a start that calls meanwhile is told to look
    // again: this copy is ending and must not take it. (Any other way out
    // of the event loop closes it as the service goes, right after.)
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &service, &guard::ApplicationService::close);
    // The icon is six images to decode and send, not needed for the
    // window's first paint: it follows right after it.
    QObject::connect(&mainForm, &TMainForm::firstPainted, &mainForm,
                     [] { QApplication::setWindowIcon(applicationIcon()); }, Qt::QueuedConnection);
    IdleCaret caret;
    mainForm.show();
    // A main window another X client destroys ends the copy as its closing
    // would: the name first, then the event loop.
    guard::WindowDestroyedWatch windowGone(*mainForm.windowHandle());
    QObject::connect(&windowGone, &guard::WindowDestroyedWatch::destroyedFromOutside, &service, [&service] {
        service.close();
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}
