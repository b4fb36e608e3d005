#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <map>
#include <memory>

class QSocketNotifier;

namespace voltrane::guard {

// The first copy's end of the hand-over channel (handoverprotocol.h). It
// adopts the socket FindRunningInstance() opened and answers each copy of our
// own program that asks it to show its window. Anything else that arrives —
// another user's process, garbage, an endless stream, a crowd of idle
// connections — is read within fixed bounds of size, time and number, and
// dropped: the running copy neither blocks nor grows, and a real second copy
// still gets through.
//
// A request whose sender has stopped waiting (its deadline passed, or it hung
// up) is dropped unanswered: that copy has opened its own window, and taking
// the focus now would only pull the user away from it.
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
    // Listens on another socket from now on (the marker's socket was put
    // back, markerkeeper.h), closing the one it had.
    void listenOn(int listeningFd);

    static constexpr int kMaxConnections = 8;
    // Well below the second copy's wait, so that a slot held by an idle
    // connection frees up while a real second copy is still waiting.
    static constexpr int kConnectionTimeoutMs = 400;
    // How long accepting pauses when the process runs out of descriptors and
    // has no connection of its own to close for a new one.
    static constexpr int kDescriptorPauseMs = 200;
    // A request with less time than this left is not answered: the answer
    // might reach its sender after it gave up.
    static constexpr int kAnswerMarginMs = 50;

signals:
    // A second copy asked us to show the window; token is the activation
    // token it was started with, possibly empty.
    void activationRequested(const QByteArray &token);

private:
    struct Connection;

    void acceptPending();
    void readFrom(int fd);
    void drop(int fd);
    // Closes the longest-waiting connection if it was accepted before the
    // order-th; false when there is none.
    bool dropOldestBefore(std::uint64_t order);

    int listeningFd_;
    QSocketNotifier *listening_ = nullptr;
    QByteArray title_;
    std::uint64_t accepted_ = 0;
    std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace voltrane::guard
