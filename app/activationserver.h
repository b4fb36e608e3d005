#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>

namespace voltrane {

// The first copy's end of the hand-over channel (see instanceguard.h). It
// adopts the socket FindRunningInstance() opened and answers each copy of our
// own program that asks it to show its window. Anything else that arrives —
// another user's process, garbage, an endless stream, a crowd of connections —
// is read within fixed bounds of size, time and number, and dropped: the
// running copy neither blocks nor grows.
class ActivationServer : public QObject {
    Q_OBJECT

public:
    ActivationServer(int listeningFd, const QByteArray &title, QObject *parent = nullptr);

    bool isListening() const { return server_.isListening(); }
    int openConnections() const { return open_; }

    static constexpr int kMaxConnections = 8;
    static constexpr int kConnectionTimeoutMs = 2000;

signals:
    // A second copy asked us to show the window; token is the activation
    // token it was started with, possibly empty.
    void activationRequested(const QByteArray &token);

private:
    void acceptPending();

    QLocalServer server_;
    QByteArray prefix_;
    int open_ = 0;
};

}  // namespace voltrane
