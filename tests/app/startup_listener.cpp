// Prints every freedesktop.org startup-notification message sent to the root
// window of $DISPLAY, one line each, as launchers and window managers receive
// them. Prints "ready" once it listens. Test helper.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 0 lets the server create a name nobody has used yet, so the listener can start before
    // the first sender and still get the same atom.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

}  // namespace

int main()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    // Senders address these messages to clients that selected property changes on the root window,
    // so this mask is what brings them here.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // Must come before "ready": a sender started on that word could otherwise send while the
    // selection still sits in the local buffer.
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    std::string message;
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        // The mask drops the top bit, which the server sets on events made with xcb_send_event.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *cm = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (cm->format == 8 && (cm->type == begin || cm->type == more)) {
                if (cm->type == begin)
                    message.clear();
                const char *data = reinterpret_cast<const char *>(cm->data.data8);
                // A text of exactly 20 characters fills one message; its NUL comes in the next,
                // where n is 0 and the line is printed.
                const std::size_t n = strnlen(data, 20);
                message.append(data, n);
                if (n < 20) {  // the terminating NUL: the message is whole
                    std::printf("%s\n", message.c_str());
                    std::fflush(stdout);
                    message.clear();
                }
            }
        }
        std::free(event);
    }
    return 0;
}
