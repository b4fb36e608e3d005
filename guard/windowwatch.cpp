#include "guard/windowwatch.h"

#include <QCoreApplication>
#include <QGuiApplication>

#ifdef VOLTRANE_HAS_X11
#include <xcb/xcb.h>
#endif

namespace voltrane::guard {

WindowDestroyedWatch::WindowDestroyedWatch(QWindow &window, QObject *parent) : QObject(parent), window_(&window)
{
#ifdef VOLTRANE_HAS_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
#endif
}

WindowDestroyedWatch::~WindowDestroyedWatch()
{
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowDestroyedWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef VOLTRANE_HAS_X11
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const int type = event->response_type & ~0x80;
    if (type == 0)  // an error: one about the window that has gone is expected
        return gone_ && reinterpret_cast<const xcb_generic_error_t *>(event)->resource_id == gone_;
    if (type != XCB_DESTROY_NOTIFY || gone_ || !window_)
        return false;
    // Compared with the window's X window now: one Qt itself destroyed and
    // made anew has another id.
    const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
    if (!window_->handle() || destroyed->window != static_cast<xcb_window_t>(window_->winId()))
        return false;
    gone_ = destroyed->window;
    emit destroyedFromOutside();
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

}  // namespace voltrane::guard
