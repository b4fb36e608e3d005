/*
 * Tests the single-copy guard through real sockets in a private temporary folder. A probe with
 * FindRunningInstance takes a marker, an ActivationServer answers on the descriptor that probe
 * returned, and further probes or raw clients then connect to it. Server and test share one
 * thread, so the server answers only while the test runs the event loop; secondCopy therefore
 * probes from another thread. init resets the environment before each test, and the tests use
 * different marker names, so that one cannot meet another's marker.
 */
#include "activationserver.h"
#include "instanceguard.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using voltrane::ActivationServer;
using voltrane::FindRunningInstance;
using voltrane::InstanceProbe;

namespace {

constexpr char kTitle[] = "Voltrane";

// A second copy's probe, run off the event loop the first copy's server needs.
InstanceProbe::State secondCopy(const char *marker)
{
    // The probe blocks until it is answered or gives up. Called on this thread, it would keep
    // processEvents from running and so end as Unanswered.
    auto probe = std::async(std::launch::async, [marker] { return FindRunningInstance(kTitle, marker).state; });
    while (probe.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return probe.get();
}

// A client of the channel, as any local process could be.
int connectTo(const QString &path)
{
    // Non-blocking, so that sending 64 KiB to a server that has stopped reading cannot stall the
    // thread the server itself needs.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    // The size plus one copies the terminating NUL too; the path must be short enough for
    // sun_path.
    std::memcpy(addr.sun_path, p.constData(), p.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

class GuardTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(runtime_.isValid());
        ::chmod(runtime_.path().toLocal8Bit(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        qputenv("DISPLAY", ":42");
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("DESKTOP_STARTUP_ID");
    }

    void secondCopyHandsOverWithItsToken()
    {
        const InstanceProbe first = FindRunningInstance(kTitle, "HandOver");
        QCOMPARE(first.state, InstanceProbe::State::First);
        QVERIFY(first.channelFd >= 0);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);

        // Set only after the first copy's probe, so the token that arrives can only be the second
        // copy's.
        qputenv("DESKTOP_STARTUP_ID", "launcher-1234_TIME5678");
        QCOMPARE(secondCopy("HandOver"), InstanceProbe::State::HandedOver);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.front().front().toByteArray(), QByteArray("launcher-1234_TIME5678"));
    }

    void unansweredWhenTheFirstCopyDoesNotServe()
    {
        // The first copy holds the marker but never runs its event loop.
        const InstanceProbe first = FindRunningInstance(kTitle, "Hung");
        QCOMPARE(first.state, InstanceProbe::State::First);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(FindRunningInstance(kTitle, "Hung").state, InstanceProbe::State::Unanswered);
        // The lower bound shows that the probe waited for an answer, the upper one that a hung
        // first copy does not hold up a new start for long.
        QVERIFY(timer.elapsed() >= 900 && timer.elapsed() < 3000);
    }

    void sessionsAreKeptApart()
    {
        QCOMPARE(FindRunningInstance(kTitle, "Apart").state, InstanceProbe::State::First);
        qputenv("DISPLAY", ":43");
        // First again under the same name: the display is part of what tells markers apart.
        QCOMPARE(FindRunningInstance(kTitle, "Apart").state, InstanceProbe::State::First);
        qputenv("DISPLAY", ":43.0");  // the same session as :43
        QCOMPARE(voltrane::displayKey(), std::string("x11-_43"));
    }

    void unsafeRuntimeDirectoryIsNotUsed()
    {
        ::chmod(runtime_.path().toLocal8Bit(), 0755);  // open to others
        const std::string dir = voltrane::markerDirectory();
        QVERIFY(dir != runtime_.path().toStdString());
        struct stat st;
        // lstat looks at the path itself, so a symlink would not pass on its target's mode and
        // owner.
        QCOMPARE(::lstat(dir.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 077, 0u);
        QCOMPARE(st.st_uid, ::getuid());
    }

    void markerThatCannotBeSetUpIsReported()
    {
        // No private runtime directory, and the fallback's place is taken.
        ::chmod(runtime_.path().toLocal8Bit(), 0755);
        QTemporaryDir tmp;
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        const QString taken = tmp.path() + "/voltrane-" + QString::number(::getuid());
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const InstanceProbe probe = FindRunningInstance(kTitle, "NoPlace");
        // Done before the checks, since a failing QCOMPARE returns at once and would leave later
        // tests with a TMPDIR that is gone; init does not reset it.
        qunsetenv("TMPDIR");
        QCOMPARE(probe.state, InstanceProbe::State::Failed);
        QVERIFY2(QString::fromStdString(probe.errorText).contains(taken), probe.errorText.c_str());
    }

    void garbageAndFloodsLeaveTheServerResponsive()
    {
        const InstanceProbe first = FindRunningInstance(kTitle, "Flood");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);
        const QString path = runtime_.path() + "/Flood-x11-_42.sock";

        std::vector<int> clients;
        const std::string endless(64 * 1024, 'x');
        for (int i = 0; i < 40; ++i) {
            const int fd = connectTo(path);
            QVERIFY(fd >= 0);
            const std::string message = i % 4 == 0   ? std::string("garbage\n")
                                        : i % 4 == 1 ? std::string("Voltrane ACTIVATEx\n")  // not ours
                                        : i % 4 == 2 ? endless                               // no newline
                                                     : std::string();                        // silence
            if (!message.empty())
                ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
            clients.push_back(fd);
            QCoreApplication::processEvents();
            QVERIFY(server.openConnections() <= ActivationServer::kMaxConnections);
        }
        // The endless writers are cut off at the message bound, the silent
        // ones when their time is up.
        QTRY_VERIFY_WITH_TIMEOUT(server.openConnections() == 0, 5000);
        QCOMPARE(requests.count(), 0);
        // Closed only now, so the count above fell to zero by the server's doing and not because
        // the clients left.
        for (int fd : clients)
            ::close(fd);

        // Still answering the real thing.
        QCOMPARE(secondCopy("Flood"), InstanceProbe::State::HandedOver);
        QCOMPARE(requests.count(), 1);
    }

private:
    QTemporaryDir runtime_;
};

// Runs on a QCoreApplication, which opens no display, so DISPLAY can name one that does not exist.
QTEST_GUILESS_MAIN(GuardTest)
#include "guard_test.moc"
