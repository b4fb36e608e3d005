/*
 * Takes waiting connections off the listening socket, reads one line from each and, if it is an
 * activation request, answers it and emits the token. acceptPending() files a Connection in
 * connections_ under its descriptor, and the callbacks carry only that number. readFrom() gathers
 * bytes across wake-ups until a line is whole. drop() erases the entry, whose destructor closes
 * the socket.
 */
#include "activationserver.h"

#include "instanceguard.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace voltrane {

struct ActivationServer::Connection {
    int fd;
    QSocketNotifier *notifier;  // deleted later: drop() may run inside its signal
    QByteArray received;

    explicit Connection(int socket) : fd(socket), notifier(new QSocketNotifier(socket, QSocketNotifier::Read)) {}
    ~Connection()
    {
        // Deletion waits for the event loop, so the notifier is switched off now: it must not
        // watch a descriptor that is closed or already reused.
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(fd);
    }
};

ActivationServer::ActivationServer(int listeningFd, const QByteArray &title, QObject *parent)
    : QObject(parent), listeningFd_(listeningFd), prefix_(title + " ACTIVATE")
{
    if (listeningFd_ < 0)
        return;
    listening_ = new QSocketNotifier(listeningFd_, QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, &ActivationServer::acceptPending);
}

ActivationServer::~ActivationServer()
{
    connections_.clear();
    if (listeningFd_ >= 0)
        ::close(listeningFd_);
}

void ActivationServer::acceptPending()
{
    for (;;) {
        const int fd = ::accept4(listeningFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;  // EAGAIN: none left; anything else: try on the next wake-up
        }
        if (openConnections() >= kMaxConnections || !peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>(fd);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        // With the notifier as its context, the timeout goes away with the connection. Descriptor
        // numbers are reused, and a leftover timeout would drop a newer connection.
        QTimer::singleShot(kConnectionTimeoutMs, connection->notifier, [this, fd] { drop(fd); });
        connections_.emplace(fd, std::move(connection));
        readFrom(fd);  // it may have written already
    }
}

void ActivationServer::readFrom(int fd)
{
    const auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    QByteArray &received = it->second->received;
    char buf[kMaxMessageSize];
    for (;;) {
        // Never zero, since the loop ends at kMaxMessageSize bytes; a zero-length recv() would
        // look like a closed peer.
        const auto room = kMaxMessageSize - static_cast<std::size_t>(received.size());
        const ssize_t n = ::recv(fd, buf, room, 0);
        if (n > 0) {
            received.append(buf, n);
            if (received.contains('\n') || static_cast<std::size_t>(received.size()) >= kMaxMessageSize)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;  // wait for more
        drop(fd);  // closed before a whole message, or failed
        return;
    }

    const qsizetype end = received.indexOf('\n');
    const QByteArray line = end < 0 ? QByteArray() : received.left(end);
    // For the title "Map", "Map ACTIVATE" and "Map ACTIVATE abc" pass, but "Map ACTIVATED" does
    // not.
    if (end < 0 || (line != prefix_ && !line.startsWith(prefix_ + ' '))) {
        drop(fd);  // not a message of ours
        return;
    }
    ::send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(fd);
    // line is a copy, so it outlives the connection; a bare prefix gives an empty token.
    emit activationRequested(line.mid(prefix_.size() + 1));
}

void ActivationServer::drop(int fd)
{
    connections_.erase(fd);
}

}  // namespace voltrane
