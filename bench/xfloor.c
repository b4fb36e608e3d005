/* The floor for any window: plain Xlib maps a 787 x 436 window and draws one
 * line of text. Runs until it is closed or killed. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <string.h>

int main(void)
{
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy)
        return 1;
    int screen = DefaultScreen(dpy);
    Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 787, 436, 0,
                                   BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XStoreName(dpy, w, "Xlib floor");
    Atom wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, w, &wmDelete, 1);
    XSelectInput(dpy, w, ExposureMask);
    XMapWindow(dpy, w);
    GC gc = XCreateGC(dpy, w, 0, NULL);
    XSetForeground(dpy, gc, BlackPixel(dpy, screen));
    const char *text = "Xlib floor: one line of text";
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == Expose && ev.xexpose.count == 0)
            XDrawString(dpy, w, gc, 20, 30, text, (int)strlen(text));
        else if (ev.type == ClientMessage && (Atom)ev.xclient.data.l[0] == wmDelete)
            break;
    }
    XCloseDisplay(dpy);
    return 0;
}
