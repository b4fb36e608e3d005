#include "guard/windowwatch.h"

#include <QWindow>

#ifdef VOLTRANE_HAS_X11
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>
#endif

namespace voltrane::guard {

#ifdef VOLTRANE_HAS_X11

namespace {

class DestroyWatch : public QAbstractNativeEventFilter {
public:
    explicit DestroyWatch(QWindow *window) : window_(window) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !window_)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        // Only the window Qt still has for it: one Qt destroys itself has
        // been replaced or let go by the time its notice arrives.
        const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (!window_->handle() || destroyed->window != static_cast<xcb_window_t>(window_->winId()))
            return false;
        QCoreApplication::quit();
        return true;
    }

private:
    QPointer<QWindow> window_;
};

}  // namespace

void endWhenWindowDestroyed(QWindow *window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *watch = new DestroyWatch(window);
    QCoreApplication::instance()->installNativeEventFilter(watch);
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [watch] { delete watch; });
}

#else

void endWhenWindowDestroyed(QWindow *) {}  // no X11 here (macOS)

#endif

}  // namespace voltrane::guard
