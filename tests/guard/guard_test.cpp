#include "guard/activationserver.h"
#include "guard/display.h"
#include "guard/handoverprotocol.h"
#include "guard/instanceguard.h"
#include "guard/markerkeeper.h"
#include "guard/markerplace.h"
#include "guard/startupnotification.h"
#include "identity/identity.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using voltrane::guard::ActivationServer;
using voltrane::guard::FindRunningInstance;
using voltrane::guard::InstanceProbe;
using voltrane::guard::MarkerKeeper;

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

// Whether some open file description holds the lock file at path.
bool lockIsHeld(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // drops the lock if this look took it
    return held;
}

// The inode of the file at path; 0 when there is none.
ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
}

bool isSocket(const QString &path)
{
    struct stat st;
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A socket that listens at path, put there as another copy would put its own.
int listenerAt(const QString &path)
{
    const QString temporary = path + ".other";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, temporary.toLocal8Bit().constData());
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::rename(addr.sun_path, path.toLocal8Bit().constData()) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The names in a folder, sorted.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A process of the user nobody holding the lock of the open file fd (a file
// another user once locked while the folder was open to others). Ends when
// the test kills it.
pid_t lockHolderOfAnotherUser(int fd, const passwd *nobody)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::flock(fd, LOCK_EX) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(1);
        if (::write(ready[1], "x", 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    char c;
    ::close(ready[1]);
    const bool ok = pid > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    return ok ? pid : -1;
}

// A made-up system for the display choice: its environment, the sockets that
// answer ("tcp:host:port" for TCP, "screens:N" for the number of screens of
// every X server), the platform plugins installed besides xcb, offscreen,
// minimal and vnc, and whether the Wayland plugin is there.
class FakeSystem : public voltrane::guard::DisplaySystem {
public:
    FakeSystem(const QString &env, const QString &live, bool plugin) : plugin_(plugin)
    {
        for (const QString &pair : env.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const auto eq = pair.indexOf(QLatin1Char('='));
            env_[pair.left(eq).toStdString()] = pair.mid(eq + 1).toStdString();
        }
        for (const QString &address : live.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (address.startsWith("screens:"))
                screens_ = address.mid(8).toInt();
            else
                live_.insert(address.toStdString());
        }
    }
    const char *env(const char *name) const override
    {
        const auto it = env_.find(name);
        return it == env_.end() ? nullptr : it->second.c_str();
    }
    bool hasPlatformPlugin(const std::string &key, const std::string &) const override
    {
        return key == "xcb" || key == "offscreen" || key == "minimal" || key == "vnc" ||
               (plugin_ && key.compare(0, 7, "wayland") == 0);
    }
    bool localSocketAnswers(const std::string &address) const override { return live_.count(address) > 0; }
    bool tcpAnswers(const std::string &host, int port) const override
    {
        return live_.count("tcp:" + host + ':' + std::to_string(port)) > 0;
    }
    int x11Screens(const std::string &) const override { return screens_; }

private:
    std::map<std::string, std::string> env_;
    std::set<std::string> live_;
    bool plugin_;
    int screens_ = 1;
};

// Program arguments as main() gets them: "voltrane" and the words of args.
struct Arguments {
    explicit Arguments(const QString &args)
    {
        words.push_back("voltrane");
        for (const QString &word : args.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            words.push_back(word.toStdString());
        for (const std::string &word : words)
            argv.push_back(word.c_str());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
    std::vector<std::string> words;
    std::vector<const char *> argv;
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
        QTest::addColumn<QString>("args");      // the program's arguments
        QTest::addColumn<QString>("live");      // sockets that answer
        QTest::addColumn<bool>("plugin");       // the Wayland plugin is installed
        QTest::addColumn<QString>("platform");  // empty: no display can be opened
        QTest::addColumn<QString>("key");       // "-" for a platform that shows nothing (no marker)
        QTest::addColumn<QString>("list");      // or, with no platform, part of the problem

        const QString x81 = "@/tmp/.X11-unix/X81";
        const QString x82 = "@/tmp/.X11-unix/X82";
        const QString wl = "/run/user/5/wayland-0";
        const QString rt = "XDG_RUNTIME_DIR=/run/user/5|";
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("x11 :81") << "DISPLAY=:81" << "" << x81 << true << "xcb" << "x11-81" << "xcb";
        row("x11 screen") << "DISPLAY=:81.0" << "" << x81 << true << "xcb" << "x11-81" << "xcb";
        row("x11 unix host") << "DISPLAY=unix:81" << "" << x81 << true << "xcb" << "x11-81" << "xcb";
        row("x11 unix protocol") << "DISPLAY=unix/:81.1" << "" << x81 + "|screens:2" << true << "xcb" << "x11-81"
                                 << "xcb";
        row("x11 unix protocol, any host") << "DISPLAY=unix/localhost:81" << "" << x81 << true << "xcb" << "x11-81"
                                           << "xcb";
        row("x11 leading zero") << "DISPLAY=:081" << "" << x81 << true << "xcb" << "x11-81" << "xcb";
        row("x11 number as strtoul reads it") << "DISPLAY=: +81" << "" << x81 << true << "xcb" << "x11-81" << "xcb";
        row("x11 socket file only") << "DISPLAY=:81" << "" << "/tmp/.X11-unix/X81" << true << "xcb" << "x11-81"
                                    << "xcb";
        row("x11 over tcp") << "DISPLAY=localhost:10.0" << "" << "tcp:localhost:6010" << true << "xcb"
                            << "x11-localhost-10" << "xcb";
        row("x11 over tcp, host in capitals") << "DISPLAY=tcp/LocalHost:10" << "" << "tcp:LocalHost:6010" << true
                                              << "xcb" << "x11-localhost-10" << "xcb";
        row("x11 over ipv6") << "DISPLAY=[::1]:10" << "" << "tcp:::1:6010" << true << "xcb" << "x11-__1-10"
                             << "xcb";
        row("wayland by name") << rt + "WAYLAND_DISPLAY=wayland-0" << "" << wl << true << "wayland"
                               << "wayland-wayland-0" << "wayland;xcb";
        row("wayland by path") << rt + "WAYLAND_DISPLAY=/run/user/5/wayland-0" << "" << wl << true << "wayland"
                               << "wayland-wayland-0" << "wayland;xcb";
        row("wayland by untidy path") << "XDG_RUNTIME_DIR=/run/user/5/|WAYLAND_DISPLAY=/run//user/5/./wayland-0"
                                      << "" << wl << true << "wayland" << "wayland-wayland-0" << "wayland;xcb";
        row("wayland outside the runtime dir") << rt + "WAYLAND_DISPLAY=/tmp/w/wayland-0" << "" << "/tmp/w/wayland-0"
                                               << true << "wayland" << "wayland-_tmp_w_wayland-0" << "wayland;xcb";
        row("wayland session, default socket") << rt + "XDG_SESSION_TYPE=wayland" << "" << wl << true << "wayland"
                                               << "wayland-wayland-0" << "wayland;xcb";
        row("dead wayland, working x11") << rt + "WAYLAND_DISPLAY=wayland-0|DISPLAY=:81" << "" << x81 << true
                                         << "xcb" << "x11-81" << "xcb";
        row("wayland without its plugin") << rt + "WAYLAND_DISPLAY=wayland-0|DISPLAY=:81" << "" << x81 + '|' + wl
                                          << false << "xcb" << "x11-81" << "xcb";
        row("x11 asked for") << rt + "WAYLAND_DISPLAY=wayland-0|DISPLAY=:81|QT_QPA_PLATFORM=xcb" << ""
                             << x81 + '|' + wl << true << "xcb" << "x11-81" << "xcb";
        row("list with options") << rt + "WAYLAND_DISPLAY=wayland-0|DISPLAY=:81|QT_QPA_PLATFORM=wayland;xcb:x=1"
                                 << "" << x81 << true << "xcb" << "x11-81" << "xcb:x=1";
        // Qt reads platform names in any case, and leaves out empty entries.
        row("platform in capitals") << "DISPLAY=:81|QT_QPA_PLATFORM=XCB" << "" << x81 << true << "xcb" << "x11-81"
                                    << "XCB";
        row("empty entries") << "DISPLAY=:81|QT_QPA_PLATFORM=;:xcb" << "" << x81 << true << "xcb" << "x11-81"
                             << ":xcb";
        row("offscreen needs no display") << "QT_QPA_PLATFORM=offscreen" << "" << "" << true << "offscreen" << "-"
                                          << "offscreen";
        row("minimal needs no display") << "QT_QPA_PLATFORM=Minimal|DISPLAY=:81" << "" << "" << true << "minimal"
                                        << "-" << "Minimal";
        row("vnc is a screen of its own") << "QT_QPA_PLATFORM=vnc" << "" << "" << true << "vnc" << "qpa-vnc"
                                          << "vnc";

        // Qt's arguments come before QT_QPA_PLATFORM.
        row("-platform") << "DISPLAY=:81" << "-platform offscreen" << x81 << true << "offscreen" << "-"
                         << "offscreen";
        row("--platform") << "DISPLAY=:81" << "--platform offscreen" << x81 << true << "offscreen" << "-"
                          << "offscreen";
        row("-platform over QT_QPA_PLATFORM") << "DISPLAY=:81|QT_QPA_PLATFORM=offscreen" << "-platform xcb" << x81
                                              << true << "xcb" << "x11-81" << "xcb";
        row("the last -platform") << "DISPLAY=:81" << "-platform offscreen -platform XCB" << x81 << true << "xcb"
                                  << "x11-81" << "XCB";
        row("-platform=name is not Qt's") << "DISPLAY=:81" << "-platform=offscreen" << x81 << true << "xcb"
                                          << "x11-81" << "xcb";
        row("-platform without a value") << "DISPLAY=:81" << "-platform" << x81 << true << "xcb" << "x11-81"
                                         << "xcb";
        row("-title takes the next word under x11") << "DISPLAY=:81" << "-title -platform offscreen" << x81 << true
                                                    << "xcb" << "x11-81" << "xcb";
        row("-title is no option under wayland") << rt + "QT_QPA_PLATFORM=wayland" << "-title -platform offscreen"
                                                 << wl << true << "offscreen" << "-" << "offscreen";
        row("-display") << "DISPLAY=:81" << "-display :82" << x82 << true << "xcb" << "x11-82" << "xcb";
        row("--display") << "DISPLAY=:81" << "--display unix:82.0" << x82 << true << "xcb" << "x11-82" << "xcb";
        row("the last -display") << "DISPLAY=:81" << "-display :83 -display :82" << x82 << true << "xcb" << "x11-82"
                                 << "xcb";
        row("-display without a value") << "DISPLAY=:81" << "-display" << x81 << true << "xcb" << "x11-81" << "xcb";
        row("-display=name is not Qt's") << "DISPLAY=:81" << "-display=:82" << x81 << true << "xcb" << "x11-81"
                                         << "xcb";
        row("-display is X11's alone") << "DISPLAY=:81|QT_QPA_PLATFORM=offscreen" << "-display :82" << x82 << true
                                       << "offscreen" << "-" << "offscreen";
        row("-display after -platform xcb") << "QT_QPA_PLATFORM=offscreen" << "-platform xcb -display :82" << x82
                                            << true << "xcb" << "x11-82" << "xcb";

        row("nothing set") << "" << "" << "" << true << "" << "none" << "DISPLAY is not set";
        row("x11 not answering") << "DISPLAY=:81" << "" << "" << true << "" << "x11-81"
                                 << "no X server answers at DISPLAY=:81";
        row("-display not answering") << "DISPLAY=:81" << "-display :82" << x81 << true << "" << "x11-82"
                                      << "no X server answers at -display :82";
        row("x11 name garbled") << "DISPLAY=eighty-one" << "" << "" << true << "" << "none"
                                << "DISPLAY=eighty-one is not a display name";
        row("x11 socket path: not libxcb's") << "DISPLAY=/tmp/.X11-unix/X81:0" << "" << x81 + "|/tmp/.X11-unix/X81"
                                             << true << "" << "none"
                                             << "DISPLAY=/tmp/.X11-unix/X81:0 is not a display name";
        row("x11 socket path alone") << "DISPLAY=/tmp/.X11-unix/X81" << "" << x81 + "|/tmp/.X11-unix/X81" << true
                                     << "" << "none" << "is not a display name";
        row("x11 tcp protocol without a host") << "DISPLAY=tcp/:81" << "" << x81 << true << "" << "none"
                                               << "is not a display name";
        row("x11 screen number garbled") << "DISPLAY=:81.x" << "" << x81 << true << "" << "none"
                                         << "is not a display name";
        row("x11 screen the server lacks") << "DISPLAY=:81.1" << "" << x81 << true << "" << "x11-81"
                                           << "the X server at DISPLAY=:81.1 has no screen 1";
        row("platform with a blank") << "DISPLAY=:81|QT_QPA_PLATFORM= xcb" << "" << x81 << true << "" << "qpa-_xcb"
                                     << "Qt has no platform plugin \" xcb\"";
        row("platform not installed") << "DISPLAY=:81|QT_QPA_PLATFORM=eglfs" << "" << x81 << true << "" << "qpa-eglfs"
                                      << "Qt has no platform plugin \"eglfs\"";
        row("list naming nothing") << "DISPLAY=:81|QT_QPA_PLATFORM=;" << "" << x81 << true << "" << "none"
                                   << "QT_QPA_PLATFORM=\";\" names no platform";
        row("-platform naming nothing") << "DISPLAY=:81" << "-platform :" << x81 << true << "" << "none"
                                        << "-platform \":\" names no platform";
        row("neither answering") << rt + "WAYLAND_DISPLAY=wayland-1|DISPLAY=:81" << "" << "" << true << ""
                                 << "wayland-wayland-1"
                                 << "no Wayland compositor answers at /run/user/5/wayland-1; "
                                    "no X server answers at DISPLAY=:81";
        row("wayland without runtime dir") << "WAYLAND_DISPLAY=wayland-0|QT_QPA_PLATFORM=wayland" << "" << wl << true
                                           << "" << "wayland-wayland-0" << "XDG_RUNTIME_DIR";
    }

    void displayChoice()
    {
        QFETCH(QString, env);
        QFETCH(QString, args);
        QFETCH(QString, live);
        QFETCH(bool, plugin);
        QFETCH(QString, platform);
        QFETCH(QString, key);
        QFETCH(QString, list);
        const Arguments arguments(args);
        const voltrane::guard::Display d =
            voltrane::guard::resolveDisplay(arguments.argc(), arguments.argv.data(), FakeSystem(env, live, plugin));
        QCOMPARE(QString::fromStdString(d.platform), platform);
        QCOMPARE(d.shared, key != "-");
        if (key != "-")
            QCOMPARE(QString::fromStdString(d.key), key);
        if (d.usable())
            QCOMPARE(QString::fromStdString(d.platformList), list);
        else
            QVERIFY2(QString::fromStdString(d.problem).contains(list), d.problem.c_str());
        // The -platform argument Qt will read, which the program rewrites to the list.
        if (d.platformArgument > 0)
            QVERIFY(d.platformArgument < arguments.argc() &&
                    QString::fromStdString(arguments.words[d.platformArgument - 1]).endsWith("-platform"));
        else
            QVERIFY(!args.contains("platform ") || args.startsWith("-title -platform"));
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
        if (voltrane::guard::realDisplaySystem().hasPlatformPlugin("wayland", "")) {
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
        // own; the user's own folder open to others is left as it is (Qt 6.4
        // warns about it and passes it over, but programs we start need it).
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

    // --- the marker kept for a copy's whole life

    void socketTakenFromTheHolderIsPutBack_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"deleted", "a file in its place", "a dead socket in its place"})
            QTest::newRow(how) << how;
    }

    void socketTakenFromTheHolderIsPutBack()
    {
        QFETCH(QString, how);
        const InstanceProbe first = FindRunningInstance(kTitle, "Keep");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);
        MarkerKeeper keeper(first, server);
        QVERIFY(keeper.check());  // all is well: nothing to do
        const QString sock = runtime_->path() + "/Keep-x11-42.sock";
        const ino_t before = inodeOf(sock);

        QVERIFY(QFile::remove(sock));
        if (how == "a file in its place") {
            QFile file(sock);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (how == "a dead socket in its place") {
            ::close(listenerAt(sock));
        }
        QVERIFY(keeper.check());
        QVERIFY(isSocket(sock));
        QVERIFY(inodeOf(sock) != before);
        QVERIFY(keeper.check());  // and now it is left as it is
        QCOMPARE(entries(runtime_->path()), QStringList({"Keep-x11-42.lock", "Keep-x11-42.sock"}));

        QCOMPARE(secondCopy("Keep"), InstanceProbe::State::HandedOver);
        QCOMPARE(requests.count(), 1);
    }

    void lockTakenFromTheHolderIsLockedAgain_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced") << true;
    }

    void lockTakenFromTheHolderIsLockedAgain()
    {
        QFETCH(bool, replaced);
        const InstanceProbe first = FindRunningInstance(kTitle, "KeepLock");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);
        MarkerKeeper keeper(first, server);
        const QString lock = runtime_->path() + "/KeepLock-x11-42.lock";
        QVERIFY(lockIsHeld(lock));

        QVERIFY(QFile::remove(lock));
        if (replaced) {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(!lockIsHeld(lock));
        QVERIFY(keeper.check());
        QVERIFY(keeper.holdsLock());
        QVERIFY(lockIsHeld(lock));

        // The socket went meanwhile too: still one copy holds the marker.
        QVERIFY(QFile::remove(runtime_->path() + "/KeepLock-x11-42.sock"));
        QVERIFY(keeper.check());
        QCOMPARE(secondCopy("KeepLock"), InstanceProbe::State::HandedOver);
        QCOMPARE(requests.count(), 1);
    }

    void keeperLooksOnItsOwnOnceStarted()
    {
        const InstanceProbe first = FindRunningInstance(kTitle, "Timer");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        MarkerKeeper keeper(first, server);
        const QString sock = runtime_->path() + "/Timer-x11-42.sock";
        const QString lock = runtime_->path() + "/Timer-x11-42.lock";
        QVERIFY(QFile::remove(sock));
        QVERIFY(QFile::remove(lock));
        QTest::qWait(3 * MarkerKeeper::kCheckIntervalMs);
        QVERIFY(!QFile::exists(sock));  // no look before start()

        keeper.start();
        QTRY_VERIFY_WITH_TIMEOUT(isSocket(sock) && lockIsHeld(lock), 10000);
        QCOMPARE(secondCopy("Timer"), InstanceProbe::State::HandedOver);
    }

    void socketWhereACopyOfOursListensIsLeftAlone()
    {
        const InstanceProbe first = FindRunningInstance(kTitle, "Other");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);
        MarkerKeeper keeper(first, server);
        const QString sock = runtime_->path() + "/Other-x11-42.sock";

        // Another copy's socket, answering, at our socket's place.
        const int other = listenerAt(sock);
        QVERIFY(other >= 0);
        const ino_t theirs = inodeOf(sock);
        QVERIFY(!keeper.check());
        QCOMPARE(inodeOf(sock), theirs);
        QVERIFY(keeper.holdsLock());

        // Once it no longer answers, the holder puts its own back.
        ::close(other);
        QVERIFY(keeper.check());
        QVERIFY(inodeOf(sock) != theirs);
        QCOMPARE(secondCopy("Other"), InstanceProbe::State::HandedOver);
        QCOMPARE(requests.count(), 1);
    }

    void copyThatStartedOnItsOwnTakesTheMarkerOnceFree()
    {
        // A first copy that never answers (stopped), and a second that opened
        // its own window after waiting for it.
        const InstanceProbe first = FindRunningInstance(kTitle, "Takeover");
        QCOMPARE(first.state, InstanceProbe::State::First);
        const InstanceProbe second = FindRunningInstance(kTitle, "Takeover");
        QCOMPARE(second.state, InstanceProbe::State::Unanswered);
        ActivationServer server(second.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);
        MarkerKeeper keeper(second, server);
        QVERIFY(!keeper.check());
        QVERIFY(!keeper.holdsLock());
        QVERIFY(!server.isListening());

        // The first copy is killed: its lock goes, its socket file stays, dead.
        ::close(first.marker.lockFd);
        ::close(first.channelFd);
        QVERIFY(keeper.check());
        QVERIFY(server.isListening());
        // A third start is handed over to the second copy.
        QCOMPARE(secondCopy("Takeover"), InstanceProbe::State::HandedOver);
        QCOMPARE(requests.count(), 1);
    }

    void copyThatLostTheLockServesUntilItEnds()
    {
        // The lock file is deleted under a first copy that is busy (stopped):
        // the next start takes a new lock, gets no answer and opens its own
        // window.
        const InstanceProbe first = FindRunningInstance(kTitle, "Lost");
        QCOMPARE(first.state, InstanceProbe::State::First);
        auto firstServer = std::make_unique<ActivationServer>(first.channelFd, kTitle);
        QSignalSpy firstRequests(firstServer.get(), &ActivationServer::activationRequested);
        auto firstKeeper = std::make_unique<MarkerKeeper>(first, *firstServer);
        QVERIFY(QFile::remove(runtime_->path() + "/Lost-x11-42.lock"));
        const InstanceProbe second = FindRunningInstance(kTitle, "Lost");
        QCOMPARE(second.state, InstanceProbe::State::Unanswered);
        QVERIFY(second.marker.lockFd >= 0);
        ActivationServer secondServer(second.channelFd, kTitle);
        QSignalSpy secondRequests(&secondServer, &ActivationServer::activationRequested);
        MarkerKeeper secondKeeper(second, secondServer);

        // The first copy runs again: the lock is the second's now, the socket
        // still the first's, and neither takes the other's.
        QVERIFY(!firstKeeper->check());
        QVERIFY(!firstKeeper->holdsLock());
        QVERIFY(!secondKeeper.check());
        QVERIFY(secondKeeper.holdsLock());
        QCOMPARE(secondCopy("Lost"), InstanceProbe::State::HandedOver);
        QCOMPARE(firstRequests.count(), 1);

        // The first copy ends: the lock's holder serves from then on.
        firstKeeper.reset();
        firstServer.reset();
        QVERIFY(secondKeeper.check());
        QCOMPARE(secondCopy("Lost"), InstanceProbe::State::HandedOver);
        QCOMPARE(secondRequests.count(), 1);
    }

    void folderTakenByACleanerIsMadeAgain_data()
    {
        // The cache folder found by the guard, or given to the whole program
        // as its runtime folder before the guard looks (as a start does).
        QTest::addColumn<bool>("givenAsRuntime");
        QTest::newRow("found by the guard") << false;
        QTest::newRow("given as the runtime folder") << true;
    }

    void folderTakenByACleanerIsMadeAgain()
    {
        QFETCH(bool, givenAsRuntime);
        qunsetenv("XDG_RUNTIME_DIR");  // the marker goes to the cache folder
        const QString dir = home_->path() + "/.cache/voltrane";
        if (givenAsRuntime) {
            voltrane::guard::provideRuntimeDirectory();
            QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), dir);
        }
        const InstanceProbe first = FindRunningInstance(kTitle, "Folder");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        MarkerKeeper keeper(first, server);
        QVERIFY(QDir(dir).removeRecursively());

        QVERIFY(keeper.check());
        QVERIFY(voltrane::guard::isPrivateDirectory(dir.toStdString()));
        QCOMPARE(secondCopy("Folder"), InstanceProbe::State::HandedOver);
    }

    void platformThatShowsNothingTakesNoMarker()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const InstanceProbe probe = FindRunningInstance(kTitle, "Nothing");
        QCOMPARE(probe.state, InstanceProbe::State::Unguarded);
        QVERIFY(probe.errorText.empty());  // nothing to warn about
        QVERIFY(entries(runtime_->path()).isEmpty());
        ActivationServer server(probe.channelFd, kTitle);
        MarkerKeeper keeper(probe, server);
        QVERIFY(!keeper.check());
        QVERIFY(entries(runtime_->path()).isEmpty());
    }

    void filesOfAnotherUserAreReplaced()
    {
        const passwd *nobody = ::getpwnam("nobody");
        if (::getuid() != 0 || !nobody) {
            QTest::qSkip("needs root, to act as the user nobody", __FILE__, __LINE__);
            return;
        }
        // A lock file of another user's, held locked by a process of theirs.
        const QByteArray lock = (runtime_->path() + "/Foreign-x11-42.lock").toLocal8Bit();
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::fchown(fd, nobody->pw_uid, nobody->pw_gid), 0);
        const pid_t holder = lockHolderOfAnotherUser(fd, nobody);
        ::close(fd);
        QVERIFY(holder > 0);
        const InstanceProbe first = FindRunningInstance(kTitle, "Foreign");
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        QCOMPARE(first.state, InstanceProbe::State::First);
        struct stat st;
        QCOMPARE(::stat(lock.constData(), &st), 0);
        QCOMPARE(st.st_uid, ::getuid());

        // A socket of another user's where ours was.
        ActivationServer server(first.channelFd, kTitle);
        MarkerKeeper keeper(first, server);
        const QString sock = runtime_->path() + "/Foreign-x11-42.sock";
        const int other = listenerAt(sock);
        QVERIFY(other >= 0);
        QCOMPARE(::lchown(sock.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid), 0);
        QVERIFY(keeper.check());
        QCOMPARE(::lstat(sock.toLocal8Bit().constData(), &st), 0);
        QCOMPARE(st.st_uid, ::getuid());
        ::close(other);
        QCOMPARE(secondCopy("Foreign"), InstanceProbe::State::HandedOver);
    }

    void outOfDescriptorsWithEverySlotTaken()
    {
        // Every slot held by an idle connection, every descriptor of ours in
        // use, and a real request queued: the oldest idle connection gives up
        // its descriptor for it, long before the idle ones time out.
        const InstanceProbe first = FindRunningInstance(kTitle, "Full");
        QCOMPARE(first.state, InstanceProbe::State::First);
        ActivationServer server(first.channelFd, kTitle);
        QSignalSpy requests(&server, &ActivationServer::activationRequested);
        int openWhenServed = -1;
        connect(&server, &ActivationServer::activationRequested, this,
                [&] { openWhenServed = server.openConnections(); });
        const QString path = runtime_->path() + "/Full-x11-42.sock";
        std::vector<int> idle;
        for (int i = 0; i < ActivationServer::kMaxConnections; ++i)
            idle.push_back(connectTo(path));
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), ActivationServer::kMaxConnections, 3000);
        const int client = connectTo(path);
        QVERIFY(client >= 0);
        QVERIFY(sendAll(client, voltrane::guard::activationMessage(kTitle, voltrane::guard::monotonicMilliseconds() + 60000, "t")));
        std::vector<int> filler;
        for (int fd; (fd = ::dup(0)) >= 0;)
            filler.push_back(fd);
        QCOMPARE(errno, EMFILE);

        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, 5000);
        for (int fd : filler)
            ::close(fd);
        // Served while the other idle connections were still there.
        QCOMPARE(openWhenServed, ActivationServer::kMaxConnections - 1);
        for (int fd : idle)
            ::close(fd);
        ::close(client);
    }

private:
    QString base_;
    std::unique_ptr<QTemporaryDir> runtime_, home_, tmp_;
};

QTEST_GUILESS_MAIN(GuardTest)
#include "guard_test.moc"
