#include "guard/startupnotification.h"

#include <QGuiApplication>

#ifdef VOLTRANE_HAS_X11
#include <QtGui/qguiapplication_platform.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <xcb/xcb.h>
#endif

namespace voltrane::guard {

QByteArray startupRemoveMessage(const QByteArray &startupId)
{
    QByteArray value = startupId;
    if (value.contains(' ') || value.contains('"') || value.contains('\\')) {
        // Backslashes go first: doubled after the quotes, they would also double the ones just
        // added. The id a"b becomes "a\"b" with its outer quotes.
        value.replace('\\', "\\\\").replace('"', "\\\"");
        value = '"' + value + '"';
    }
    return "remove: ID=" + value;
}

#ifdef VOLTRANE_HAS_X11

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Sends the remove message for startupId to root, from window.
void sendRemove(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, const QByteArray &startupId)
{
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    // The message with its terminating NUL, in client messages of 20 bytes
    // sent to the root window: the first of type _BEGIN, the rest after it.
    const QByteArray message = startupRemoveMessage(startupId);
    const int length = static_cast<int>(message.size()) + 1;
    for (int sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 8;
        ev.window = window;
        ev.type = sent == 0 ? begin : more;
        std::memcpy(ev.data.data8, message.constData() + sent, std::min(20, length - sent));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&ev));
    }
}

// The whole of it on a connection of its own to display.
void completeOnDisplayOf(const std::string &display, const QByteArray &startupId)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(display.c_str(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem) {
        // The protocol's messages come from a window of the sender's own;
        // this one is never mapped.
        const xcb_window_t root = screens.data->root;
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        sendRemove(c, root, window, startupId);
        xcb_destroy_window(c, window);
        // Round trip: everything has reached the server before we go.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
}

}  // namespace

void completeStartupNotification(WId window, const QByteArray &startupId)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || startupId.isEmpty() || !window)
        return;
    xcb_connection_t *c = x11->connection();
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, static_cast<xcb_window_t>(window)), nullptr), &std::free);
    if (!tree)
        return;
    sendRemove(c, tree->root, static_cast<xcb_window_t>(window), startupId);
    xcb_flush(c);
}

void completeStartupNotificationOn(const std::string &display, const QByteArray &startupId,
                                   std::chrono::milliseconds timeout)
{
    if (display.empty() || startupId.isEmpty())
        return;
    // xcb connects and reads the server's greeting without any time limit:
    // on a thread of its own, which the start leaves behind (it ends with
    // the process) when the server does not answer.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    try {
        std::thread([outcome, display, startupId] {
            completeOnDisplayOf(display, startupId);
            const std::lock_guard<std::mutex> lock(outcome->mutex);
            outcome->done = true;
            outcome->finished.notify_one();
        }).detach();
    } catch (const std::system_error &) {
        return;  // no thread to spare: the launcher ends its wait at its own timeout
    }
    std::unique_lock<std::mutex> lock(outcome->mutex);
    outcome->finished.wait_for(lock, timeout, [&] { return outcome->done; });
}

#else

void completeStartupNotification(WId, const QByteArray &) {}  // no X11 here (macOS)
void completeStartupNotificationOn(const std::string &, const QByteArray &, std::chrono::milliseconds) {}

#endif

}  // namespace voltrane::guard
