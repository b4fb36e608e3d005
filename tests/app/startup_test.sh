#!/usr/bin/env bash
# What the program does around its start, seen from outside: no display to
# open, an unusable runtime directory, and the launcher's startup
# notification on X11. Usage: startup_test.sh PROGRAM STARTUP_LISTENER
set -euo pipefail
program=$1
listener=$2
source "$(dirname "$0")/xsession.sh"

# --- no display to open: one line, exit 1, and no file left behind
# no_display NAME [VARIABLE=value...] [-- ARGUMENT...]
no_display() {
    local name=$1; shift
    local dir="$work/nodisplay-$name"
    mkdir -m 700 -p "$dir/runtime" "$dir/home" "$dir/tmp"
    local vars=() args=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
    [ $# -gt 0 ] && { shift; args=("$@"); }
    local rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
        XDG_RUNTIME_DIR="$dir/runtime" HOME="$dir/home" TMPDIR="$dir/tmp" "${vars[@]}" \
        timeout 20 "$program" "${args[@]}" >"$dir/out" 2>"$dir/err" || rc=$?
    [ $rc -eq 1 ] || fail "[$name] exit code $rc: $(cat "$dir/err")"
    [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "[$name] stderr is not one line: $(cat "$dir/err")"
    grep -q '^cannot open the display' "$dir/err" || fail "[$name] stderr: $(cat "$dir/err")"
    [ -z "$(find "$dir/runtime" "$dir/home" "$dir/tmp" -mindepth 1)" ] || fail "[$name] left files behind"
    echo "ok: no display ($name): $(cat "$dir/err")"
}
free_display=$(( ${DISPLAY#:} + 50 ))
while [ -e "/tmp/.X11-unix/X$free_display" ]; do free_display=$((free_display + 1)); done
no_display "nothing set"
no_display "x11 not answering" DISPLAY=":$free_display"
no_display "wayland not answering" WAYLAND_DISPLAY=wayland-9
no_display "wayland asked for, not answering" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-9
# Display names the X library cannot open, and platforms Qt does not have,
# though a server answers.
no_display "x11 socket path" DISPLAY="/tmp/.X11-unix/X${DISPLAY#:}:0"
no_display "x11 screen the server lacks" DISPLAY="$DISPLAY.5"
no_display "platform with a blank" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=" xcb"
no_display "platform list naming nothing" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=";"
no_display "-display not answering" DISPLAY="$DISPLAY" -- -display ":$free_display"
no_display "-platform not installed" DISPLAY="$DISPLAY" -- -platform nosuchplatform

# A platform with no display needs none.
env -u DISPLAY QT_QPA_PLATFORM=offscreen "$program" >"$work/offscreen.log" 2>&1 &
offscreen=$!
pids+=($offscreen)
# Past the guard and Qt's start: its platform plugin is loaded.
wait_for 20 grep -q libqoffscreen "/proc/$offscreen/maps" 2>/dev/null ||
    fail "the offscreen platform did not start: $(cat "$work/offscreen.log")"
kill "$offscreen"
wait "$offscreen" 2>/dev/null || true
[ ! -s "$work/offscreen.log" ] || fail "the offscreen platform said: $(cat "$work/offscreen.log")"
echo "ok: offscreen needs no display"

# --- an unusable runtime directory is not created, and Qt gets a private one
mkdir -m 700 "$work/home"
for runtime in "$work/missing-runtime" "relative-runtime"; do
    (cd "$work" && XDG_RUNTIME_DIR="$runtime" HOME="$work/home" exec "$program" >>"$work/app.log" 2>&1) &
    copy=$!
    pids+=($copy)
    wait_window Voltrane 20 >/dev/null || fail "[$runtime] no window"
    [ ! -e "$work/missing-runtime" ] && [ ! -e "$work/relative-runtime" ] && [ ! -e /runtime-root ] ||
        fail "[$runtime] the runtime directory was created"
    ls "$work/home/.cache/voltrane/"*.lock >/dev/null || fail "[$runtime] no marker in the cache folder"
    kill "$copy"
    wait "$copy" 2>/dev/null || true
    wait_for 5 bash -c '! xdotool search --name "^Voltrane$" >/dev/null 2>&1' || true
    echo "ok: runtime directory $runtime left alone"
done

# --- startup notification: completed for the first copy's own start (by Qt,
# at its first window) and for a second copy that handed over
"$listener" >"$work/startup.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q '^ready$' "$work/startup.log" || fail "the listener did not start"
DESKTOP_STARTUP_ID=first-copy_TIME100 "$program" >>"$work/app.log" 2>&1 &
first=$!
pids+=($first)
wait_window Voltrane 20 >/dev/null || fail "no window"
wait_for 5 grep -qxF 'remove: ID=first-copy_TIME100' "$work/startup.log" ||
    fail "the first copy's start was not completed: $(cat "$work/startup.log")"
echo "ok: the first copy completes its own start"

rc=0
DESKTOP_STARTUP_ID='second "copy"_TIME200' "$program" >>"$work/app.log" 2>&1 || rc=$?
[ $rc -eq 0 ] || fail "the second copy exited with $rc"
wait_for 5 grep -qxF 'remove: ID=second"copy"_TIME200' "$work/startup.log" -e 'remove: ID="second\"copy\"_TIME200"' ||
    fail "the second copy's start was not completed: $(cat "$work/startup.log")"
echo "ok: the first copy completes a second copy's start"
