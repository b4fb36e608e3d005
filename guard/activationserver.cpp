#include "guard/activationserver.h"

#include "guard/handoverprotocol.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <string_view>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace voltrane::guard {

struct ActivationServer::Connection {
    int fd;
    std::uint64_t order;        // accepted as the order-th connection
    QSocketNotifier *notifier;  // deleted later: drop() may run inside its signal
    QByteArray received;

    Connection(int socket, std::uint64_t n)
        : fd(socket), order(n), notifier(new QSocketNotifier(socket, QSocketNotifier::Read))
    {
    }
    ~Connection()
    {
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(fd);
    }
};

namespace {

// Whether the other end has closed: a second copy does so when it stops waiting.
bool peerHungUp(int fd)
{
#ifdef POLLRDHUP
    pollfd p{fd, POLLRDHUP, 0};
#else
    pollfd p{fd, 0, 0};
#endif
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR
#ifdef POLLRDHUP
                                                 | POLLRDHUP
#endif
                                                 ));
}

}  // namespace

ActivationServer::ActivationServer(int listeningFd, const QByteArray &title, QObject *parent)
    : QObject(parent), listeningFd_(-1), title_(title)
{
    listenOn(listeningFd);
}

void ActivationServer::listenOn(int listeningFd)
{
    if (listening_) {
        listening_->setEnabled(false);
        listening_->deleteLater();  // this may run inside its signal
        listening_ = nullptr;
    }
    if (listeningFd_ >= 0)
        ::close(listeningFd_);
    listeningFd_ = listeningFd;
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
    if (listeningFd_ < 0)
        return;
    // Connections accepted before this round: the ones that may give up
    // their descriptor for a newcomer.
    const std::uint64_t earlier = accepted_;
    for (;;) {
        const int fd = ::accept4(listeningFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: the longest-waiting connection is the
                // idle one (as below), and closing it frees one for the
                // newcomer, who may be a real second copy.
                if (dropOldestBefore(earlier))
                    continue;
                // The connection stays queued and the socket readable: watching
                // it now would wake us at once, again and again. Look later.
                listening_->setEnabled(false);
                QTimer::singleShot(kDescriptorPauseMs, listening_, [this] {
                    listening_->setEnabled(true);
                    acceptPending();
                });
            }
            return;  // EAGAIN: none left
        }
        if (!peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        // A newcomer takes the slot of the longest-waiting connection: a real
        // second copy writes at once, so a connection that has kept a slot
        // this long is the idle one.
        if (openConnections() >= kMaxConnections)
            dropOldestBefore(accepted_);
        auto connection = std::make_unique<Connection>(fd, accepted_++);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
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
    const auto request = end < 0 ? std::nullopt
                                 : parseActivation(std::string_view(received.constData(), end),
                                                   std::string_view(title_.constData(), title_.size()));
    if (!request || request->deadline - monotonicMilliseconds() < kAnswerMarginMs || peerHungUp(fd)) {
        drop(fd);  // not a request of ours, or its sender no longer waits
        return;
    }
    ::send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(fd);
    emit activationRequested(QByteArray::fromStdString(request->token));
}

void ActivationServer::drop(int fd)
{
    connections_.erase(fd);
}

bool ActivationServer::dropOldestBefore(std::uint64_t order)
{
    auto oldest = connections_.begin();
    for (auto it = connections_.begin(); it != connections_.end(); ++it)
        if (it->second->order < oldest->second->order)
            oldest = it;
    if (oldest == connections_.end() || oldest->second->order >= order)
        return false;
    connections_.erase(oldest);
    return true;
}

}  // namespace voltrane::guard
