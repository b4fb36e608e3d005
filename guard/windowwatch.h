#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <cstdint>

namespace voltrane::guard {

// Tells when another X client destroys a window of ours — a tool
// (`xdotool windowclose`), or a window manager that goes down with it —
// which Qt does not notice: the copy would live on with no window and keep
// the name, and every later start would hand over to nothing. The X errors
// Qt's later requests for the gone window cause are not reported. Does
// nothing but on X11.
class WindowDestroyedWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // window: a top-level window of ours, shown (its X window exists).
    explicit WindowDestroyedWatch(QWindow &window, QObject *parent = nullptr);
    ~WindowDestroyedWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // The window has gone from the X server; emitted once.
    void destroyedFromOutside();

private:
    QPointer<QWindow> window_;
    std::uint32_t gone_ = 0;  // the X window that has gone, once it has
    bool installed_ = false;
};

}  // namespace voltrane::guard
