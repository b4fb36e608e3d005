/* Times one start of a program on the X display in $DISPLAY.
 *
 *   measure launch CMD [ARGS...]
 *       prints "map_ms paint_ms peak_rss_kb": from exec until the program's
 *       top-level window is mapped, until the first paint into it (reported
 *       by the DAMAGE extension), and its peak resident memory a moment after
 *       that paint; then ends the program.
 *   measure handover CMD [ARGS...]
 *       starts CMD as a first copy, puts another window on top and activates
 *       it, then starts CMD again and prints "exit_ms active_ms": from exec of
 *       the second copy until it exits, and until the first copy's window is
 *       the active one again.
 *   measure handover-exit CMD [ARGS...]
 *       as handover, but prints only "exit_ms" and does not wait for the
 *       first copy's window to become active: under Wine with openbox a
 *       Win32 program's SetForegroundWindow was not seen to activate the X
 *       window, so that time cannot be taken there.
 *   measure exit CMD [ARGS...]
 *       prints "exit_ms": from exec until the program exits.
 *   measure click X Y CMD [ARGS...]
 *       starts CMD, waits for its window's first paint and a second more
 *       (the work a start leaves for after it), clicks at X, Y of that
 *       window's client area (the pointer moved there and pressed, then
 *       released) and prints "map_ms paint_ms last_ms": from the release
 *       until another top-level window of the program (the one the click
 *       opens) is mapped, until its first paint, and until the last paint
 *       into it before it has been left unpainted for QUIET_MS; then ends
 *       the program.
 *
 * A top-level window of the program is one the window manager reparents: the
 * window manager's own frames are never reparented, so they do not count. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_WINDOWS 256
#define TIMEOUT_MS 20000
#define QUIET_MS 150

static Display *dpy;
static int damageEvent, damageError;
static Window tracked[MAX_WINDOWS];
static int isClient[MAX_WINDOWS];
static int trackedCount;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignore_errors(Display *d, XErrorEvent *e)
{
    (void)d;
    (void)e;
    return 0;  /* windows come and go while we look at them */
}

static int find(Window w)
{
    for (int i = 0; i < trackedCount; ++i)
        if (tracked[i] == w)
            return i;
    return -1;
}

static pid_t spawn(char **argv)
{
    pid_t pid = fork();
    if (pid == 0) {
        /* The program's chatter would only get in the way of the table. */
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}

/* Waits for the next X event up to the deadline; 0 on timeout. */
static int next_event(XEvent *ev, double deadline)
{
    while (!XPending(dpy)) {
        double left = deadline - now_ms();
        if (left <= 0)
            return 0;
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, left > 5 ? 5 : (int)left + 1);
    }
    XNextEvent(dpy, ev);
    return 1;
}

/* Keeps the list of top-level windows (and which of them the window manager
 * has framed) up to date with one event. */
static void track(const XEvent *ev)
{
    Window root = DefaultRootWindow(dpy);
    if (ev->type == CreateNotify && ev->xcreatewindow.parent == root && !ev->xcreatewindow.override_redirect &&
        trackedCount < MAX_WINDOWS) {
        Window w = ev->xcreatewindow.window;
        XSelectInput(dpy, w, StructureNotifyMask);
        XDamageCreate(dpy, w, XDamageReportNonEmpty);
        tracked[trackedCount++] = w;
    } else if (ev->type == ReparentNotify) {
        int i = find(ev->xreparent.window);
        if (i >= 0 && ev->xreparent.parent != root)
            isClient[i] = 1;
    } else if (ev->type == damageEvent + XDamageNotify) {
        XDamageSubtract(dpy, ((XDamageNotifyEvent *)ev)->damage, None, None);
    }
}

/* Follows top-level windows until one of them other than `ignore` is mapped
 * and painted. Returns its id, with the times relative to t0. */
static Window watch_window(double t0, double *mapMs, double *paintMs, Window ignore)
{
    Window client = 0;
    *mapMs = *paintMs = -1;
    double deadline = now_ms() + TIMEOUT_MS;
    XEvent ev;
    while (*paintMs < 0 && next_event(&ev, deadline)) {
        track(&ev);
        if (ev.type == MapNotify) {
            int i = find(ev.xmap.window);
            if (i >= 0 && isClient[i] && *mapMs < 0 && ev.xmap.window != ignore) {
                *mapMs = now_ms() - t0;
                client = ev.xmap.window;
            }
        } else if (ev.type == damageEvent + XDamageNotify) {
            if (client && ((XDamageNotifyEvent *)&ev)->drawable == client)
                *paintMs = now_ms() - t0;
        }
    }
    return client;
}

/* Follows new top-level windows until one of them is mapped and painted.
 * Returns its id, with the times relative to t0. */
static Window watch_start(double t0, double *mapMs, double *paintMs) { return watch_window(t0, mapMs, paintMs, 0); }

static long peak_rss_kb(pid_t pid)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *f = fopen(path, "r");
    long kb = -1;
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    fclose(f);
    return kb;
}

/* A descriptor that becomes readable when process pid ends (Linux 5.3 and
 * later), or -1. */
static int exit_fd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return (int)syscall(SYS_pidfd_open, pid, 0);
#else
    (void)pid;
    return -1;
#endif
}

static void settle(int ms)
{
    double deadline = now_ms() + ms;
    XEvent ev;
    while (next_event(&ev, deadline))
        track(&ev);
}

static void end(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, NULL, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

static Window active_window(void)
{
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    Window w = 0;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), 0, 1,
                           False, XA_WINDOW, &type, &format, &n, &after, &data) == Success && data && n == 1)
        w = *(Window *)data;
    if (data)
        XFree(data);
    return w;
}

static void request_activation(Window w)
{
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;  /* from a pager: always honoured */
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(dpy);
}

static int launch(char **argv)
{
    double mapMs, paintMs;
    double t0 = now_ms();
    pid_t pid = spawn(argv);
    Window w = watch_start(t0, &mapMs, &paintMs);
    settle(300);
    long rss = peak_rss_kb(pid);
    end(pid);
    if (!w || paintMs < 0) {
        fprintf(stderr, "measure: %s showed no painted window\n", argv[0]);
        return 1;
    }
    printf("%.2f %.2f %ld\n", mapMs, paintMs, rss);
    return 0;
}

static int click(int x, int y, char **argv)
{
    double mapMs, paintMs;
    pid_t pid = spawn(argv);
    Window main = watch_start(now_ms(), &mapMs, &paintMs);
    if (!main || paintMs < 0) {
        fprintf(stderr, "measure: %s showed no painted window\n", argv[0]);
        end(pid);
        return 1;
    }
    settle(1000);
    int rootX, rootY;
    Window child;
    XTranslateCoordinates(dpy, main, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, -1, rootX, rootY, CurrentTime);
    XSync(dpy, False);
    settle(100);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XSync(dpy, False);
    settle(60);
    double t0 = now_ms();
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    Window opened = watch_window(t0, &mapMs, &paintMs, main);
    double lastMs = paintMs;
    if (opened && paintMs >= 0) {
        /* Its later paints, until none has come for QUIET_MS. */
        double quiet = now_ms() + QUIET_MS, deadline = t0 + TIMEOUT_MS;
        XEvent ev;
        while (next_event(&ev, quiet < deadline ? quiet : deadline)) {
            track(&ev);
            if (ev.type == damageEvent + XDamageNotify && ((XDamageNotifyEvent *)&ev)->drawable == opened) {
                lastMs = now_ms() - t0;
                quiet = now_ms() + QUIET_MS;
            }
        }
    }
    end(pid);
    if (!opened || paintMs < 0) {
        fprintf(stderr, "measure: the click at %d, %d opened no painted window\n", x, y);
        return 1;
    }
    printf("%.2f %.2f %.2f\n", mapMs, paintMs, lastMs);
    return 0;
}

static int exit_time(char **argv)
{
    double t0 = now_ms();
    pid_t pid = spawn(argv);
    int status;
    waitpid(pid, &status, 0);
    printf("%.2f\n", now_ms() - t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

static int handover(char **argv, int wantActive)
{
    double mapMs, paintMs;
    pid_t first = spawn(argv);
    Window client = watch_start(now_ms(), &mapMs, &paintMs);
    if (!client) {
        fprintf(stderr, "measure: the first copy showed no window\n");
        end(first);
        return 1;
    }
    settle(300);

    /* Another window on top, active. */
    Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 100, 100, 300, 200, 0, 0, 0xFFFFFF);
    XStoreName(dpy, other, "measure: another window");
    XMapWindow(dpy, other);
    XSync(dpy, False);
    settle(200);
    request_activation(other);
    double deadline = now_ms() + 3000;
    while (active_window() != other && now_ms() < deadline)
        settle(10);
    if (active_window() != other) {
        fprintf(stderr, "measure: could not activate another window\n");
        end(first);
        return 1;
    }

    const Atom activeAtom = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    double t0 = now_ms(), exitMs = -1, activeMs = -1;
    pid_t second = spawn(argv);
    /* The wait wakes for what it waits for and nothing else, as the exit
     * floor's waitpid does: the second copy's end, taken the moment it
     * comes (through a pidfd; without one it is looked for every
     * millisecond), and a change of the root's active window, read only
     * then. */
    int ended = exit_fd(second);
    int activeChanged = 1;
    deadline = t0 + TIMEOUT_MS;
    while ((exitMs < 0 || (wantActive && activeMs < 0)) && now_ms() < deadline) {
        int status;
        if (exitMs < 0 && waitpid(second, &status, WNOHANG) == second)
            exitMs = now_ms() - t0;
        if (wantActive && activeMs < 0 && activeChanged) {
            activeChanged = 0;
            if (active_window() == client)
                activeMs = now_ms() - t0;
        }
        if (exitMs >= 0 && (!wantActive || activeMs >= 0))
            break;
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == PropertyNotify && ev.xproperty.atom == activeAtom)
                activeChanged = 1;
            else if (ev.type == damageEvent + XDamageNotify)
                XDamageSubtract(dpy, ((XDamageNotifyEvent *)&ev)->damage, None, None);
        }
        if (activeChanged)
            continue;
        int watchEnd = ended >= 0 && exitMs < 0;
        struct pollfd p[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {ended, POLLIN, 0}};
        poll(p, watchEnd ? 2 : 1, ended >= 0 || exitMs >= 0 ? 100 : 1);
        if (watchEnd && (p[1].revents & POLLIN) && waitpid(second, &status, WNOHANG) == second)
            exitMs = now_ms() - t0;
    }
    if (ended >= 0)
        close(ended);
    XDestroyWindow(dpy, other);
    end(first);
    if (exitMs < 0 || (wantActive && activeMs < 0)) {
        fprintf(stderr, "measure: the hand-over did not complete (%s)\n",
                exitMs < 0 ? "the second copy did not exit" : "the first copy's window did not become active");
        return 1;
    }
    if (wantActive)
        printf("%.2f %.2f\n", exitMs, activeMs);
    else
        printf("%.2f\n", exitMs);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: measure launch|handover|handover-exit|exit CMD [ARGS...] | click X Y CMD [ARGS...]\n");
        return 2;
    }
    if (strcmp(argv[1], "exit") == 0)
        return exit_time(argv + 2);
    dpy = XOpenDisplay(NULL);
    if (!dpy || !XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        fprintf(stderr, "measure: no X display with the DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask | PropertyChangeMask);
    if (strcmp(argv[1], "launch") == 0)
        return launch(argv + 2);
    if (strcmp(argv[1], "handover") == 0)
        return handover(argv + 2, 1);
    if (strcmp(argv[1], "handover-exit") == 0)
        return handover(argv + 2, 0);
    if (strcmp(argv[1], "click") == 0 && argc >= 5)
        return click(atoi(argv[2]), atoi(argv[3]), argv + 4);
    fprintf(stderr, "measure: unknown mode %s\n", argv[1]);
    return 2;
}
