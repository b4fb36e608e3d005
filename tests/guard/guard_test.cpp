#include "guard/activationserver.h"
#include "guard/display.h"
#include "guard/handoverprotocol.h"
#include "guard/instanceguard.h"
#include "guard/markerplace.h"
#include "guard/startupnotification.h"
#include "identity/identity.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using voltrane::guard::ActivationServer;
using voltrane::guard::FindRunningInstance;
using voltrane::guard::InstanceProbe;

namespace {

constexpr const char *kTitle = voltrane::identity::kAppTitle;

// A second copy's probe, run off the event loop the first copy's server needs.
InstanceProbe::State secondCopy(const char *marker)
{
    auto probe = std::async(std::launch::async, [marker] { return FindRunningInstance(kTitle, marker).state; });
    while (probe.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return probe.get();
}

// A client of the channel, as any local process could be.
int connectTo(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    std::memcpy(addr.sun_path, p.constData(), p.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string &text)
{
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// A made-up system for the display choice: its environment, the sockets that
// answer, and whether the Wayland plugin is there.
class FakeSystem : public voltrane::guard::DisplaySystem {
public:
    FakeSystem(const QString &env, const QString &live, bool plugin) : plugin_(plugin)
    {
        for (const QString &pair : env.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const auto eq = pair.indexOf(QLatin1Char('='));
            env_[pair.left(eq).toStdString()] = pair.mid(eq + 1).toStdString();
        }
        for (const QString &address : live.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            live_.insert(address.toStdString());
    }
    const char *env(const char *name) const override
    {
        const auto it = env_.find(name);
        return it == env_.end() ? nullptr : it->second.c_str();
    }
    bool hasWaylandPlugin() const override { return plugin_; }
    bool localSocketAnswers(const std::string &address) const override { return live_.count(address) > 0; }
    bool tcpAnswers(const std::string &host, int port) const override
    {
        return live_.count("tcp:" + host + ':' + std::to_string(port)) > 0;
    }

private:
    std::map<std::string, std::string> env_;
    std::set<std::string> live_;
    bool plugin_;
};

}  // namespace

class GuardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { base_ = QDir::tempPath() + "/guard_test-XXXXXX"; }

    void init()
    {
        // Fresh folders for every case and row (TMPDIR is one of them).
        runtime_ = std::make_unique<QTemporaryDir>(base_);
        home_ = std::make_unique<QTemporaryDir>(base_);
        tmp_ = std::make_unique<QTemporaryDir>(base_);
        QVERIFY(runtime_->isValid() && home_->isValid() && tmp_->isValid());
        ::chmod(runtime_->path().toLocal8Bit(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit());
        qputenv("HOME", home_->path().toLocal8Bit());
        qputenv("TMPDIR", tmp_->path().toLocal8Bit());
        qputenv("DISPLAY", ":42");
        for (const char *name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM", "XDG_CACHE_HOME",
                                 "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
            qunsetenv(name);
    }

    // --- the display the marker is named after

    void displayChoice_data()
    {
        QTest::addColumn<QString>("env");       // NAME=value|NAME=value
        QTest::addColumn<QString>("live");      // sockets that answer
        QTest::addColumn<bool>("plugin");       // the Wayland plugin is installed
        QTest::addColumn<QString>("platform");  // empty: no display can be opened
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("list");      // or, with no platform, part of the problem

        const QString x81 = "@/tmp/.X11-unix/X81";
        const QString wl = "/run/user/5/wayland-0";
        const QString rt = "XDG_RUNTIME_DIR=/run/user/5|";
        QTest::newRow("x11 :81") << "DISPLAY=:81" << x81 << true << "xcb" << "x11-81" << "xcb";
        QTest::newRow("x11 screen") << "DISPLAY=:81.0" << x81 << true << "xcb" << "x11-81" << "xcb";
        QTest::newRow("x11 unix host") << "DISPLAY=unix:81" << x81 << true << "xcb" << "x11-81" << "xcb";
        QTest::newRow("x11 unix protocol") << "DISPLAY=unix/:81.1" << x81 << true << "xcb" << "x11-81" << "xcb";
        QTest::newRow("x11 leading zero") << "DISPLAY=:081" << x81 << true << "xcb" << "x11-81" << "xcb";
        QTest::newRow("x11 socket file only") << "DISPLAY=:81" << "/tmp/.X11-unix/X81" << true << "xcb"
                                              << "x11-81" << "xcb";
        QTest::newRow("x11 over tcp") << "DISPLAY=localhost:10.0" << "tcp:localhost:6010" << true << "xcb"
                                      << "x11-localhost-10" << "xcb";
        QTest::newRow("wayland by name") << rt + "WAYLAND_DISPLAY=wayland-0" << wl << true << "wayland"
                                         << "wayland-wayland-0" << "wayland;xcb";
        QTest::newRow("wayland by path") << rt + "WAYLAND_DISPLAY=/run/user/5/wayland-0" << wl << true
                                         << "wayland" << "wayland-wayland-0" << "wayland;xcb";
        QTest::newRow("wayland by untidy path") << "XDG_RUNTIME_DIR=/run/user/5/|WAYLAND_DISPLAY=/run//user/5/./wayland-0"
                                                << wl << true << "wayland" << "wayland-wayland-0" << "wayland;xcb";
        QTest::newRow("wayland outside the runtime dir")
            << rt + "WAYLAND_DISPLAY=/tmp/w/wayland-0" << "/tmp/w/wayland-0" << true << "wayland"
            << "wayland-_tmp_w_wayland-0" << "wayland;xcb";
        QTest::newRow("wayland session, default socket") << rt + "XDG_SESSION_TYPE=wayland" << wl << true
                                                         << "wayland" << "wayland-wayland-0" << "wayland;xcb";
        QTest::newRow("dead wayland, working x11") << rt + "WAYLAND_DISPLAY=wayland-0|DISPLAY=:81" << x81 << true
                                                   << "xcb" << "x11-81" << "xcb";
        QTest::newRow("wayland without its plugin") << rt + "WAYLAND_DISPLAY=wayland-0|DISPLAY=:81"
                                                    << x81 + '|' + wl << false << "xcb" << "x11-81" << "xcb";
        QTest::newRow("x11 asked for") << rt + "WAYLAND_DISPLAY=wayland-0|DISPLAY=:81|QT_QPA_PLATFORM=xcb"
                                       << x81 + '|' + wl << true << "xcb" << "x11-81" << "xcb";
        QTest::newRow("list with options") << rt + "WAYLAND_DISPLAY=wayland-0|DISPLAY=:81|QT_QPA_PLATFORM=wayland;xcb:x=1"
                                           << x81 << true << "xcb" << "x11-81" << "xcb:x=1";
        QTest::newRow("offscreen needs no display") << "QT_QPA_PLATFORM=offscreen" << "" << true << "offscreen"
                                                    << "qpa-offscreen" << "offscreen";
        QTest::newRow("minimal needs no display") << "QT_QPA_PLATFORM=minimal|DISPLAY=:81" << "" << true
                                                  << "minimal" << "qpa-minimal" << "minimal";

        QTest::newRow("nothing set") << "" << "" << true << "" << "none" << "DISPLAY is not set";
        QTest::newRow("x11 not answering") << "DISPLAY=:81" << "" << true << "" << "x11-81"
                                           << "no X server answers at DISPLAY=:81";
        QTest::newRow("x11 name garbled") << "DISPLAY=eighty-one" << "" << true << "" << "none"
                                          << "DISPLAY=eighty-one is not a display name";
        QTest::newRow("neither answering") << rt + "WAYLAND_DISPLAY=wayland-1|DISPLAY=:81" << "" << true << ""
                                           << "wayland-wayland-1"
                                           << "no Wayland compositor answers at /run/user/5/wayland-1; "
                                              "no X server answers at DISPLAY=:81";
        QTest::newRow("wayland without runtime dir") << "WAYLAND_DISPLAY=wayland-0|QT_QPA_PLATFORM=wayland" << wl
                                                     << true << "" << "wayland-wayland-0" << "XDG_RUNTIME_DIR";
    }

    void displayChoice()
    {
        QFETCH(QString, env);
        QFETCH(QString, live);
        QFETCH(bool, plugin);
        QFETCH(QString, platform);
        QFETCH(QString, key);
        QFETCH(QString, list);
        const voltrane::guard::Display d = voltrane::guard::resolveDisplay(FakeSystem(env, live, plugin));
        QCOMPARE(QString::fromStdString(d.platform), platform);
        QCOMPARE(QString::fromStdString(d.key), key);
        if (d.usable())
            QCOMPARE(QString::fromStdString(d.platformList), list);
        else
            QVERIFY2(QString::fromStdString(d.problem).contains(list), d.problem.c_str());
    }

    void realWaylandSocketIsSeen()
    {
        // The real system's probe, on a socket that listens and one that does not.
        const QString path = runtime_->path() + "/wayland-7";
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.toLocal8Bit().constData());
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        qputenv("WAYLAND_DISPLAY", "wayland-8");
        QVERIFY(!voltrane::guard::resolveDisplay().usable());  // :42 has no X server here either
        QCOMPARE(::listen(fd, 1), 0);
        qputenv("WAYLAND_DISPLAY", path.toLocal8Bit());
        const voltrane::guard::Display d = voltrane::guard::resolveDisplay();
        if (voltrane::guard::realDisplaySystem().hasWaylandPlugin()) {
            QCOMPARE(d.platform, std::string("wayland"));
            QCOMPARE(d.key, std::string("wayland-wayland-7"));
        }
        ::close(fd);
    }

    // --- the request on the channel

    void requestLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("deadline");
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("with token") << QByteArray("Voltrane ACTIVATE 12345 id_TIME9") << true << qint64(12345)
                                    << QByteArray("id_TIME9");
        QTest::newRow("without token") << QByteArray("Voltrane ACTIVATE 7 ") << true << qint64(7) << QByteArray();
        QTest::newRow("other title") << QByteArray("Other ACTIVATE 7 x") << false << qint64(0) << QByteArray();
        QTest::newRow("no deadline") << QByteArray("Voltrane ACTIVATE x") << false << qint64(0) << QByteArray();
        QTest::newRow("deadline not a number") << QByteArray("Voltrane ACTIVATE 12a x") << false << qint64(0)
                                               << QByteArray();
        QTest::newRow("deadline too long") << QByteArray("Voltrane ACTIVATE 1234567890123456789 x") << false
                                           << qint64(0) << QByteArray();
        QTest::newRow("token with a space") << QByteArray("Voltrane ACTIVATE 7 a b") << false << qint64(0)
                                            << QByteArray();
        QTest::newRow("old form") << QByteArray("Voltrane ACTIVATE") << false << qint64(0) << QByteArray();
    }

    void requestLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        const auto request = voltrane::guard::parseActivation(line.toStdString(), kTitle);
        QCOMPARE(request.has_value(), valid);
        if (valid) {
            QTEST(qint64(request->deadline), "deadline");
            QTEST(QByteArray::fromStdString(request->token), "token");
        }
    }

    void requestCarriesACleanBoundedToken()
    {
        const std::string message = voltrane::guard::activationMessage(kTitle, 99, "a b\x01\"c" + std::string(900, 'x'));
        QCOMPARE(message.size(), voltrane::guard::kMaxMessageSize);
        QCOMPARE(message.back(), '\n');
        const auto request = voltrane::guard::parseActivation(message.substr(0, message.size() - 1), kTitle);
        QVERIFY(request);
        QCOMPARE(request->deadline, 99);
        QCOMPARE(request->token.substr(0, 4), std::string("ab\"c"));
    }

    void startupRemoveMessage_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("plain") << QByteArray("launcher-12_TIME34") << QByteArray("remove: ID=launcher-12_TIME34");
        QTest::newRow("quote and backslash") << QByteArray("a\"b\\c") << QByteArray("remove: ID=\"a\\\"b\\\\c\"");
        QTest::newRow("space") << QByteArray("a b") << QByteArray("remove: ID=\"a b\"");
    }

    void startupRemoveMessage()
    {
        QFETCH(QByteArray, id);
        QTEST(voltrane::guard::startupRemoveMessage(id), "message");
    }

    // --- where the marker lives

    void markerPlace_data()
    {
        // How the runtime dir and the cache folder are spoilt, and which place wins.
        QTest::addColumn<QString>("runtime");  // private, open, missing, relative, unset, deep
        QTest::addColumn<QString>("cache");    // usable, blocked
        QTest::addColumn<QString>("expected"); // runtime, cache, tmp
        QTest::newRow("private runtime dir") << "private" << "usable" << "runtime";
        QTest::newRow("runtime dir open to others") << "open" << "usable" << "cache";
        QTest::newRow("runtime dir missing") << "missing" << "usable" << "cache";
        QTest::newRow("runtime dir relative") << "relative" << "usable" << "cache";
        QTest::newRow("runtime dir unset") << "unset" << "usable" << "cache";
        QTest::newRow("socket too long for runtime dir") << "deep" << "usable" << "cache";
        QTest::newRow("no cache folder either") << "unset" << "blocked" << "tmp";
    }

    void markerPlace()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, cache);
        QFETCH(QString, expected);
        const QString deep = runtime_->path() + '/' + QString(60, 'd');
        QDir().mkdir(deep);
        ::chmod(deep.toLocal8Bit(), 0700);
        if (runtime == "open")
            ::chmod(runtime_->path().toLocal8Bit(), 0755);
        else if (runtime == "missing")
            qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit() + "/missing");
        else if (runtime == "relative")
            qputenv("XDG_RUNTIME_DIR", "run");
        else if (runtime == "unset")
            qunsetenv("XDG_RUNTIME_DIR");
        else if (runtime == "deep")
            qputenv("XDG_RUNTIME_DIR", deep.toLocal8Bit());
        if (cache == "blocked") {
            QFile file(home_->path() + "/.cache");  // a file where the folder would go
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        const voltrane::guard::MarkerPlace place = voltrane::guard::findMarkerPlace(std::strlen(voltrane::identity::kMarkerName) + std::strlen("-x11-0.sock"));
        const QString where = expected == "runtime" ? runtime_->path()
                              : expected == "cache" ? home_->path() + "/.cache/voltrane"
                                                    : tmp_->path() + "/voltrane-" + QString::number(::getuid());
        QCOMPARE(QString::fromStdString(place.dir), where);
        QCOMPARE(place.sharedByHosts, expected == "cache");
        QVERIFY(voltrane::guard::isPrivateDirectory(place.dir));
        QVERIFY(!QFile::exists(runtime_->path() + "/missing"));
        QVERIFY(!QFile::exists(QDir::current().filePath("run")));

        // Qt is given the same place where it would create a folder of its
        // own; loose permission bits on the user's own folder it mends itself.
        // A compositor named relative to a replaced folder keeps its place.
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        qputenv("WAYLAND_DISPLAY", "wayland-9");
        voltrane::guard::provideRuntimeDirectory();
        const QString given = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime == "private" || runtime == "deep" || runtime == "open")
            QVERIFY(given.startsWith(runtime_->path()));
        else
            QCOMPARE(given, where);
        QCOMPARE(qgetenv("WAYLAND_DISPLAY"), runtime == "missing" ? before + "/wayland-9" : QByteArray("wayland-9"));
        qunsetenv("WAYLAND_DISPLAY");
    }

    void squattedTemporaryName_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *form : {"directory", "open directory", "symlink", "file", "fifo"})
            QTest::newRow(form) << form;
    }

    // Another user has made /tmp/voltrane-<our uid> first.
    void squattedTemporaryName()
    {
        // (QSKIP itself trips -Wpedantic under clang.)
        const passwd *nobody = ::getpwnam("nobody");
        if (::getuid() != 0 || !nobody) {
            QTest::qSkip("needs root, to act as the user nobody", __FILE__, __LINE__);
            return;
        }
        QFETCH(QString, form);
        ::chmod(tmp_->path().toLocal8Bit(), 01777);
        const QByteArray squat = (tmp_->path() + "/voltrane-" + QString::number(::getuid())).toLocal8Bit();
        if (form == "directory")
            QCOMPARE(::mkdir(squat, 0700), 0);
        else if (form == "open directory")
            QCOMPARE(::mkdir(squat, 0777), 0);
        else if (form == "symlink")
            QCOMPARE(::symlink(runtime_->path().toLocal8Bit(), squat), 0);
        else if (form == "file")
            QCOMPARE(::close(::open(squat, O_CREAT | O_WRONLY, 0644)), 0);
        else
            QCOMPARE(::mkfifo(squat, 0666), 0);
        QCOMPARE(::lchown(squat, nobody->pw_uid, nobody->pw_gid), 0);
        struct stat made;
        QCOMPARE(::lstat(squat, &made), 0);
        qunsetenv("XDG_RUNTIME_DIR");

        // With a home folder, the squatter is never even looked at.
        const InstanceProbe first = FindRunningInstance(kTitle, "Squat");
        QCOMPARE(first.state, InstanceProbe::State::First);
        {
            ActivationServer server(first.channelFd, kTitle);
            QCOMPARE(secondCopy("Squat"), InstanceProbe::State::HandedOver);
        }

        // Without one, the program starts unguarded rather than not at all,
        // and leaves the squatter's entry as it was.
        qputenv("HOME", "/dev/null");
        const InstanceProbe alone = FindRunningInstance(kTitle, "Squat");
        QCOMPARE(alone.state, InstanceProbe::State::Unguarded);
        QVERIFY2(QString::fromStdString(alone.errorText).contains(squat), alone.errorText.c_str());
        struct stat st;
        QCOMPARE(::lstat(squat, &st), 0);
        QCOMPARE(st.st_uid, nobody->pw_uid);
        QCOMPARE(st.st_mode, made.st_mode);
    }

    void markerThatCannotBeSetUpIsReported()
    {
        // A private place, but the lock file cannot be made there.
        const QString lock = runtime_->path() + "/NoPlace-x11-42.lock";
        QVERIFY(QDir().mkdir(lock));
        const InstanceProbe probe = FindRunningInstance(kTitle, "NoPlace");
        QCOMPARE(probe.state, InstanceProbe::State::Failed);
        QVERIFY2(QString::fromStdString(probe.errorText).contains(lock), probe.errorText.c_str());
    }

    // --- the hand-over

    void secondCopyHandsOverWithItsToken()
    {
        const InstanceProbe first = FindRunningInstance(kTitle, "HandOver");
        QCOMPARE(first.state, InstanceProbe::State::First);
        QVERIFY(first.channelFd >= 0);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);

        qputenv("DESKTOP_STARTUP_ID", "launcher-1234_TIME5678");
        qputenv("XDG_ACTIVATION_TOKEN", "wayland-token");  // not the platform's own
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
        QVERIFY(timer.elapsed() >= 900 && timer.elapsed() < 3000);
    }

    void crowdAgainstAStuckFirstCopyNeverHangs()
    {
        // More copies than the listening queue holds: those that cannot even
        // connect must give up on time as well.
        const InstanceProbe first = FindRunningInstance(kTitle, "Crowd");
        QCOMPARE(first.state, InstanceProbe::State::First);
        std::vector<std::future<qint64>> copies;
        for (int i = 0; i < 40; ++i)
            copies.push_back(std::async(std::launch::async, [] {
                QElapsedTimer timer;
                timer.start();
                return FindRunningInstance(kTitle, "Crowd").state == InstanceProbe::State::Unanswered
                           ? timer.elapsed()
                           : -1;
            }));
        for (auto &copy : copies) {
            QVERIFY2(copy.wait_for(std::chrono::seconds(10)) == std::future_status::ready, "a copy hangs");
            const qint64 ms = copy.get();
            QVERIFY2(ms >= 0 && ms < 3000, qPrintable(QString::number(ms)));
        }
        ::close(first.channelFd);
    }

    void sessionsAreKeptApart()
    {
        QCOMPARE(FindRunningInstance(kTitle, "Apart").state, InstanceProbe::State::First);
        qputenv("DISPLAY", ":43");
        QCOMPARE(FindRunningInstance(kTitle, "Apart").state, InstanceProbe::State::First);
        qputenv("DISPLAY", "unix:043.0");  // the same session as :43
        QCOMPARE(FindRunningInstance(kTitle, "Apart").state, InstanceProbe::State::Unanswered);
    }

    void lateOrAbandonedRequestsAreNotServed()
    {
        const InstanceProbe first = FindRunningInstance(kTitle, "Late");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);
        const QString path = runtime_->path() + "/Late-x11-42.sock";
        const std::int64_t now = voltrane::guard::monotonicMilliseconds();

        // Its sender gave up a moment ago.
        const int late = connectTo(path);
        QVERIFY(sendAll(late, voltrane::guard::activationMessage(kTitle, now - 1, "late")));
        // Its sender would still wait, but has hung up.
        const int gone = connectTo(path);
        QVERIFY(sendAll(gone, voltrane::guard::activationMessage(kTitle, now + 5000, "gone")));
        ::close(gone);
        // Closed without an answer.
        char answer[4];
        QTRY_COMPARE_WITH_TIMEOUT(::recv(late, answer, sizeof answer, 0), 0, 3000);
        ::close(late);
        QTest::qWait(100);  // time for the other one to be read
        QCOMPARE(requests.count(), 0);

        // One that still waits is served.
        const int waiting = connectTo(path);
        QVERIFY(sendAll(waiting, voltrane::guard::activationMessage(kTitle, now + 5000, "waiting")));
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, 3000);
        QCOMPARE(requests.front().front().toByteArray(), QByteArray("waiting"));
        ::close(waiting);
    }

    void idleConnectionsDoNotBlockAHandOver()
    {
        const InstanceProbe first = FindRunningInstance(kTitle, "Idle");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);
        std::vector<int> idle;
        for (int i = 0; i < 2 * ActivationServer::kMaxConnections; ++i) {
            idle.push_back(connectTo(runtime_->path() + "/Idle-x11-42.sock"));
            QCoreApplication::processEvents();
        }
        QCOMPARE(server.openConnections(), ActivationServer::kMaxConnections);
        QCOMPARE(secondCopy("Idle"), InstanceProbe::State::HandedOver);
        QCOMPARE(requests.count(), 1);
        for (int fd : idle)
            ::close(fd);
    }

    void runningOutOfDescriptorsNeitherSpinsNorStops()
    {
        const InstanceProbe first = FindRunningInstance(kTitle, "NoFd");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);

        // A request queued while every descriptor of ours is taken.
        const int client = connectTo(runtime_->path() + "/NoFd-x11-42.sock");
        QVERIFY(client >= 0);
        QVERIFY(sendAll(client, voltrane::guard::activationMessage(kTitle, voltrane::guard::monotonicMilliseconds() + 60000, "t")));
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
        std::vector<int> filler;
        for (int fd; (fd = ::dup(0)) >= 0;)
            filler.push_back(fd);
        QCOMPARE(errno, EMFILE);

        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        QTest::qWait(1000);
        ::getrusage(RUSAGE_SELF, &after);
        const auto cpuMs = [](const rusage &u) {
            return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
        };
        for (int fd : filler)
            ::close(fd);
        // Waking for the same pending connection again and again would burn
        // the whole second.
        QVERIFY2(cpuMs(after) - cpuMs(before) < 300, qPrintable(QString::number(cpuMs(after) - cpuMs(before))));
        QCOMPARE(requests.count(), 0);

        // Descriptors free again: the queued request is served.
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, 3000);
        ::close(client);
    }

    void deletedLockFileDoesNotMakeASecondFirstCopy()
    {
        const InstanceProbe first = FindRunningInstance(kTitle, "Cleaned");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);
        QVERIFY(QFile::remove(runtime_->path() + "/Cleaned-x11-42.lock"));

        QCOMPARE(secondCopy("Cleaned"), InstanceProbe::State::HandedOver);
        QCOMPARE(requests.count(), 1);
        // The running copy's socket is still there for the next one.
        QCOMPARE(secondCopy("Cleaned"), InstanceProbe::State::HandedOver);
        QCOMPARE(requests.count(), 2);
    }

    void garbageAndFloodsLeaveTheServerResponsive()
    {
        const InstanceProbe first = FindRunningInstance(kTitle, "Flood");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);
        const QString path = runtime_->path() + "/Flood-x11-42.sock";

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
        for (int fd : clients)
            ::close(fd);

        // Still answering the real thing.
        QCOMPARE(secondCopy("Flood"), InstanceProbe::State::HandedOver);
        QCOMPARE(requests.count(), 1);
    }

private:
    QString base_;
    std::unique_ptr<QTemporaryDir> runtime_, home_, tmp_;
};

QTEST_GUILESS_MAIN(GuardTest)
#include "guard_test.moc"
