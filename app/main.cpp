#include "apptitle.h"
#include "instanceguard.h"
#include "lookandfeel.h"
#include "mainform.h"

#ifndef _WIN32
#include "activationserver.h"
#endif

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

namespace {

constexpr char kMarkerName[] = "VoltraneMapKelvor";

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/voltrane/icons/voltrane-%1.png").arg(size), QSize(size, size));
    return icon;
}

#ifndef _WIN32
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
}
#endif

}  // namespace

int main(int argc, char *argv[])
{
    using voltrane::InstanceProbe;
    const InstanceProbe probe = voltrane::FindRunningInstance(voltrane::kAppTitle, kMarkerName);
    if (probe.state == InstanceProbe::State::HandedOver)
        return 0;

    QApplication app(argc, argv);
    const QString title = QString::fromUtf8(voltrane::kAppTitle);
    QApplication::setApplicationName(title);
    QGuiApplication::setDesktopFileName(QStringLiteral("voltrane"));
    if (!voltrane::applyApplicationLook(app))
        qWarning("Qt's Russian translations are not installed: its own texts stay in English");

    if (probe.state == InstanceProbe::State::Failed) {
        QMessageBox box(QMessageBox::NoIcon, title, QString::fromStdString(probe.errorText),
                        QMessageBox::Ok);
        box.exec();
        return 1;  // the program did not start: say so to whoever started it
    }

    if (probe.channelFd < 0 && !probe.errorText.empty())
        qWarning("no hand-over for later copies: %s", probe.errorText.c_str());

    voltrane::TMainForm mainForm;
    // The icon is six images to decode and send: not needed for the window's
    // first paint, so it follows right after it.
    QObject::connect(&mainForm, &voltrane::TMainForm::firstPainted, &mainForm,
                     [] { QApplication::setWindowIcon(applicationIcon()); }, Qt::QueuedConnection);
#ifndef _WIN32
    voltrane::ActivationServer activation(probe.channelFd, QByteArray(voltrane::kAppTitle));
    QObject::connect(&activation, &voltrane::ActivationServer::activationRequested, &mainForm,
                     [&mainForm](const QByteArray &token) { bringToFront(mainForm, token); });
#endif
    mainForm.show();
    return QApplication::exec();
}
