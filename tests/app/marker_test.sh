#!/usr/bin/env bash
# The single-copy marker over a copy's whole life, with real copies of the
# program under a real window manager: a marker taken from under the running
# copy is put back, a copy that started on its own takes the marker over once
# its holder has ended, the marker follows the display Qt opens, and a
# window destroyed from outside ends its copy.
# Usage: marker_test.sh PROGRAM DESTROY_WINDOW
set -euo pipefail
program=$1
destroy_window=$2
source "$(dirname "$0")/xsession.sh"

marker="$XDG_RUNTIME_DIR/$VOLTRANE_MARKER_NAME-x11-${DISPLAY#:}"
count_windows() { windows_titled Voltrane | wc -l; }
windows_at_least() { [ "$(count_windows)" -ge "$1" ]; }
no_windows() { [ "$(count_windows)" -eq 0 ]; }
# Starts a copy in the background; its pid is left in $started.
start() { "$program" "$@" >>"$work/app.log" 2>&1 & started=$!; pids+=($started); }
# Runs one more copy and checks that it hands over: exit 0, no window more.
hand_over() {
    local what=$1 before rc=0
    shift
    before=$(count_windows)
    "$@" >>"$work/app.log" 2>&1 || rc=$?
    [ $rc -eq 0 ] || fail "$what: the start exited with $rc"
    [ "$(count_windows)" -eq "$before" ] || fail "$what: the start made a window"
}
# The process holding the lock file at path $1 (flock, as /proc/locks lists it).
lock_holder() {
    local inode
    inode=$(stat -c %i "$1" 2>/dev/null) || return 0
    awk -v inode=":$inode" '$2 == "FLOCK" && substr($6, length($6) - length(inode) + 1) == inode { print $5 }' /proc/locks
}
holds_lock() { [ "$(lock_holder "$marker.lock")" = "$1" ]; }
is_socket() { [ -S "$1" ]; }
stop_all() {
    for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
    wait_for 10 no_windows || true
}
# A stopped process ignores SIGTERM until it runs again: never leave one so.
trap 'for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null || true; done; cleanup' EXIT

# --- the socket deleted under a running copy is put back
start; first=$started
wait_window Voltrane 20 >/dev/null || fail "no window"
wait_for 10 holds_lock "$first" || fail "the first copy does not hold the lock"
rm "$marker.sock"
wait_for 10 is_socket "$marker.sock" || fail "the socket was not put back"
hand_over "start after the socket was deleted" "$program"
hand_over "one more start" "$program"
[ "$(count_windows)" -eq 1 ] || fail "$(count_windows) windows after the socket was deleted"
echo "ok: socket deleted under the running copy: put back, starts hand over"

# --- the lock file deleted, or replaced, is locked again by the running copy
rm "$marker.lock"
wait_for 10 holds_lock "$first" || fail "the deleted lock file was not locked again"
rm "$marker.lock"
: >"$marker.lock"
wait_for 10 holds_lock "$first" || fail "the replaced lock file was not locked again"
rm "$marker.sock"
wait_for 10 is_socket "$marker.sock" || fail "the socket was not put back after the lock file"
hand_over "start after the lock file was replaced" "$program"
[ "$(count_windows)" -eq 1 ] || fail "$(count_windows) windows after the lock file was replaced"
echo "ok: lock file deleted or replaced under the running copy: locked again"

# --- a stopped first copy; a second opens its own window; the first is killed:
# the second takes the marker over, and a third start hands over to it
kill -STOP "$first"
start; second=$started
wait_for 20 windows_at_least 2 || fail "the second copy did not open its own window"
kill -KILL "$first"
wait "$first" 2>/dev/null || true
wait_for 10 holds_lock "$second" || fail "the second copy did not take the marker over"
before=$(count_windows)
hand_over "third start" "$program"
[ "$(count_windows)" -eq "$before" ] || fail "a third window"
echo "ok: a copy that started on its own takes the marker over: $before window (the killed copy's went with it), no third"
stop_all

# --- the marker follows the platform and display Qt opens
start; first=$started
wait_window Voltrane 20 >/dev/null || fail "no window"
wait_for 10 holds_lock "$first" || fail "the first copy does not hold the lock"
hand_over "QT_QPA_PLATFORM=XCB" env QT_QPA_PLATFORM=XCB "$program"
hand_over "-platform xcb" "$program" -platform xcb
hand_over "--display $DISPLAY" "$program" --display "$DISPLAY"
[ "$(count_windows)" -eq 1 ] || fail "$(count_windows) windows for one display"
echo "ok: platform names in any case, -platform and -display of this display: one window"

Xvfb -displayfd 4 -screen 0 800x600x24 -nolisten tcp -noreset 4>"$work/display2" 2>/dev/null &
pids+=($!)
wait_for 5 test -s "$work/display2" || fail "no second X server"
display2=":$(cat "$work/display2")"
on_display2() { DISPLAY=$display2 xdotool search --name '^Voltrane$' >/dev/null 2>&1; }
start -display "$display2"; other=$started
wait_for 20 on_display2 || fail "-display $display2 did not open its window there"
[ "$(count_windows)" -eq 1 ] || fail "-display $display2 opened a window on $DISPLAY"
rc=0
DISPLAY=$display2 "$program" >>"$work/app.log" 2>&1 || rc=$?
[ $rc -eq 0 ] || fail "a start on $display2 did not hand over to the -display copy (exit $rc)"
kill "$other"
wait "$other" 2>/dev/null || true
echo "ok: -display $display2 opens there and takes that display's marker"
stop_all

for platform in "-platform offscreen" "--platform offscreen" "-platform Offscreen"; do
    rm -f "$XDG_RUNTIME_DIR/$VOLTRANE_MARKER_NAME"-*
    # shellcheck disable=SC2086 # the option and its value
    "$program" $platform >"$work/offscreen.log" 2>&1 &
    offscreen=$!
    pids+=($offscreen)
    # Past the guard: Qt has loaded its platform plugin.
    wait_for 20 grep -q libqoffscreen "/proc/$offscreen/maps" 2>/dev/null ||
        fail "[$platform] did not start: $(cat "$work/offscreen.log")"
    [ -z "$(find "$XDG_RUNTIME_DIR" -name "$VOLTRANE_MARKER_NAME-*")" ] || fail "[$platform] took a marker"
    start; first=$started
    wait_window Voltrane 20 >/dev/null || fail "[$platform] a plain start beside it showed no window"
    stop_all
    [ ! -s "$work/offscreen.log" ] || fail "[$platform] said: $(cat "$work/offscreen.log")"
    echo "ok: $platform takes no marker and says nothing; a plain start shows its window"
done

# --- a window destroyed by another X client ends its copy
start; first=$started
win=$(wait_window Voltrane 20) || fail "no window"
"$destroy_window" "$win" || fail "could not destroy the window"
wait_gone "$first" 10 || fail "the copy runs on without its window"
rc=0
wait "$first" || rc=$?
[ $rc -eq 0 ] || fail "the copy whose window was destroyed exited with $rc"
start; first=$started
wait_window Voltrane 20 >/dev/null || fail "no window after the first copy's window was destroyed"
echo "ok: a window destroyed from outside ends its copy; the next start shows a window"
stop_all
