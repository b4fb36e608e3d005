#include "activationserver.h"

#include "instanceguard.h"

#include <QLocalSocket>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace voltrane {

namespace {

// The process at the other end of a local socket runs as our user.
bool peerIsUs(int fd)
{
#ifdef __linux__
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
#else
    uid_t uid;
    gid_t gid;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::getuid();
#endif
}

}  // namespace

ActivationServer::ActivationServer(int listeningFd, const QByteArray &title, QObject *parent)
    : QObject(parent), prefix_(title + " ACTIVATE")
{
    server_.setMaxPendingConnections(kMaxConnections);
    connect(&server_, &QLocalServer::newConnection, this, &ActivationServer::acceptPending);
    if (listeningFd >= 0)
        server_.listen(listeningFd);
}

void ActivationServer::acceptPending()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        if (open_ >= kMaxConnections || !peerIsUs(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_;
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->setReadBufferSize(kMaxMessageSize);
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, drop);
        timeout->start(kConnectionTimeoutMs);

        struct Reading {
            QByteArray data;
            bool answered = false;
        };
        auto reading = std::make_shared<Reading>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reading, drop] {
            if (reading->answered) {
                socket->readAll();  // one message per connection; the rest is ignored
                return;
            }
            QByteArray *received = &reading->data;
            received->append(socket->read(qint64(kMaxMessageSize) - received->size()));
            const qsizetype end = received->indexOf('\n');
            if (end < 0) {
                if (received->size() >= qsizetype(kMaxMessageSize))
                    drop();  // no message of ours is this long
                return;
            }
            const QByteArray line = received->left(end);
            if (line != prefix_ && !line.startsWith(prefix_ + ' ')) {
                drop();
                return;
            }
            reading->answered = true;
            emit activationRequested(line.mid(prefix_.size() + 1));
            socket->write(kAnswer);
            socket->disconnectFromServer();
        });
        if (socket->bytesAvailable() > 0)
            emit socket->readyRead();
    }
}

}  // namespace voltrane
