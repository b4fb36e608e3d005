# Sourced by the whole-program tests only: starts a private X server (Xvfb)
# with a real window manager (openbox), and tears both down on exit, with an
# EXIT trap of its own; it ends the test with 77 (skipped) when a tool is
# missing. Sets DISPLAY, XDG_RUNTIME_DIR, QT_QPA_PLATFORM, $work (a private
# temporary folder) and DBUS_SESSION_BUS_ADDRESS (a private session bus, which
# new_bus replaces). Other scripts use scripts/lib/xsession.sh, which neither
# exits nor sets traps.

for tool in Xvfb openbox xdotool xprop xwininfo dbus-daemon dbus-send; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
chmod 700 "$work"
pids=()
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xsession.sh"
bus_pid=""
# Whatever the case left: its processes (stopped ones continued), the bus,
# the X server and anything else started in the background, each ended
# within a bound, so that a case that fails at any line ends with its line.
cleanup() {
    stop_processes "${pids[@]}" $bus_pid
    xsession_stop
    stop_processes $(jobs -p)
    rm -rf "$work"
}
trap cleanup EXIT
xsession_start "$work/x" || exit 1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# The program runs on this X server, whatever session the caller has.
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
sleep 0.2

# A session bus of its own for what follows, whatever bus the caller has:
# the previous one ends (the programs on it are the caller's to end).
# Arguments, if any, replace dbus-daemon's --session (a --config-file=...).
new_bus() {
    [ -z "$bus_pid" ] || stop_processes "$bus_pid"  # (stopped, it is continued first)
    rm -f "$work/bus.address"
    dbus-daemon "${@:---session}" --nofork --nopidfile --print-address=3 3>"$work/bus.address" 2>>"$work/bus.log" &
    bus_pid=$!
    local _
    for _ in $(seq 200); do [ -s "$work/bus.address" ] && break; sleep 0.05; done
    [ -s "$work/bus.address" ] || { echo "FAIL: no session bus"; exit 1; }
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
}
new_bus

# The process id of the program's name's owner on the session bus, or nothing.
name_owner_pid() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID "string:$VOLTRANE_APP_ID" 2>/dev/null |
        awk '/uint32/ { print $2 }'
}

# Top-level windows (as the window manager manages them) titled exactly $1.
windows_titled() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ "$(xprop -id "$id" _NET_WM_NAME 2>/dev/null)" = "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ] && echo "$id"
    done
    # (a last window that is not one must not fail the caller's pipeline)
    return 0
}

# Runs a command every 50 ms until it succeeds or $1 seconds have passed.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

has_window() { [ -n "$(windows_titled "$1")" ]; }
is_gone() { ! kill -0 "$1" 2>/dev/null; }

# Waits up to $2 seconds for a window titled $1 and prints its id.
wait_window() {
    wait_for "${2:-20}" has_window "$1" || return 1
    windows_titled "$1" | head -n 1
}

# Waits up to $2 seconds for process $1 to end.
wait_gone() { wait_for "$2" is_gone "$1"; }

fail() { echo "FAIL: $*"; exit 1; }
