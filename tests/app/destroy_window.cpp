// Destroys an X window as another client may: XDestroyWindow (here
// xcb_destroy_window) on a window of another program, which the program is
// only told of, unlike a kill of its connection. Test helper.
// Usage: destroy_window WINDOW_ID
#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: destroy_window WINDOW_ID\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    if (xcb_generic_error_t *error = xcb_request_check(c, xcb_destroy_window_checked(c, window))) {
        std::fprintf(stderr, "X error %d destroying window %s\n", error->error_code, argv[1]);
        std::free(error);
        return 1;
    }
    xcb_disconnect(c);
    return 0;
}
