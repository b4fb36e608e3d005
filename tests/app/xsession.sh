# Sourced by the whole-program tests only: starts a private X server (Xvfb)
# with a real window manager (openbox), and tears both down on exit, with an
# EXIT trap of its own; it ends the test with 77 (skipped) when a tool is
# missing. Sets DISPLAY, XDG_RUNTIME_DIR, QT_QPA_PLATFORM and $work (a private
# temporary folder). Other scripts use scripts/lib/xsession.sh, which neither
# exits nor sets traps.

for tool in Xvfb openbox xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
chmod 700 "$work"
pids=()
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xsession.sh"
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    xsession_stop
    wait 2>/dev/null || true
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

# Top-level windows (as the window manager manages them) titled exactly $1.
windows_titled() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ "$(xprop -id "$id" _NET_WM_NAME 2>/dev/null)" = "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ] && echo "$id"
    done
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
