#pragma once

#include <QByteArray>
#include <QObject>

#include <map>
#include <memory>

class QSocketNotifier;

namespace voltrane {

// The first copy's end of the hand-over channel (see instanceguard.h). It
// adopts the socket FindRunningInstance() opened and answers each copy of our
// own program that asks it to show its window. Anything else that arrives —
// another user's process, garbage, an endless stream, a crowd of connections —
// is read within fixed bounds of size, time and number, and dropped: the
// running copy neither blocks nor grows.
//
// Plain sockets watched by the event loop: this needs nothing of Qt beyond
// its core, so the program loads no networking library at start.
class ActivationServer : public QObject {
    Q_OBJECT

public:
    ActivationServer(int listeningFd, const QByteArray &title, QObject *parent = nullptr);
    ~ActivationServer() override;

    bool isListening() const { return listeningFd_ >= 0; }
    int openConnections() const { return static_cast<int>(connections_.size()); }

    static constexpr int kMaxConnections = 8;
    static constexpr int kConnectionTimeoutMs = 2000;

signals:
    // A second copy asked us to show the window; token is the activation
    // token it was started with, possibly empty.
    void activationRequested(const QByteArray &token);

private:
    struct Connection;

    void acceptPending();
    void readFrom(int fd);
    void drop(int fd);

    int listeningFd_;
    QSocketNotifier *listening_ = nullptr;
    QByteArray prefix_;
    std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace voltrane
