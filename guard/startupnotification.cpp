/*
 * Builds the startup-notification "remove" text for a launch id and broadcasts it over Qt's own
 * X11 connection. completeStartupNotification first gathers what the broadcast needs, the root
 * window and two message atoms, and gives up silently if one is lacking. Only then does it have
 * startupRemoveMessage build the text, which it sends in pieces. Builds without VOLTRANE_HAS_X11
 * keep the same function with an empty body, so callers need no condition of their own.
 */
#include "guard/startupnotification.h"

#include <QGuiApplication>

#ifdef VOLTRANE_HAS_X11
#include <QtGui/qguiapplication_platform.h>

#include <cstring>
#include <memory>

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

}  // namespace

void completeStartupNotification(WId window, const QByteArray &startupId)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || startupId.isEmpty() || !window)
        return;
    xcb_connection_t *c = x11->connection();
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, static_cast<xcb_window_t>(window)), nullptr), &std::free);
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    if (!tree || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;

    // The message with its terminating NUL, in client messages of 20 bytes
    // sent to the root window: the first of type _BEGIN, the rest after it.
    const QByteArray message = startupRemoveMessage(startupId);
    const int length = static_cast<int>(message.size()) + 1;
    // An id of 22 characters makes 33 bytes of text and 34 with the NUL: two messages, of 20 and
    // 14 bytes. The rest of the second stays zero from ev{}.
    for (int sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 8;
        ev.window = static_cast<xcb_window_t>(window);
        ev.type = sent == 0 ? begin : more;
        std::memcpy(ev.data.data8, message.constData() + sent, std::min(20, length - sent));
        xcb_send_event(c, 0, tree->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&ev));
    }
    xcb_flush(c);
}

#else

void completeStartupNotification(WId, const QByteArray &) {}  // no X11 here (macOS)

#endif

}  // namespace voltrane::guard
