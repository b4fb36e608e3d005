#!/usr/bin/env bash
# The single copy as the user meets it: real copies of the program under a
# real window manager, each case on a session bus of its own.
# Usage: instance_test.sh PROGRAM BUS_CALLER STARTUP_LISTENER
#   (VOLTRANE_APP_ID, VOLTRANE_TITLE: as configured; the helpers: bus_caller.cpp,
#   startup_listener.cpp)
set -euo pipefail
program=$1 bus_caller=$2 listener=$3
source "$(dirname "$0")/xsession.sh"
command -v xmessage >/dev/null || { echo "SKIP: xmessage is not installed"; exit 77; }
: "${VOLTRANE_APP_ID:?the application id}" "${VOLTRANE_TITLE:?the configured title}"

active() { xdotool getactivewindow 2>/dev/null || true; }
is_active() { [ "$(active)" = "$1" ]; }
wait_active() { wait_for 10 is_active "$1"; }
count_windows() { windows_titled "$VOLTRANE_TITLE" | wc -l; }
windows_at_least() { [ "$(count_windows)" -ge "$1" ]; }
# Every X window with the title, mapped or not (a minimized one is not).
count_all() { { xdotool search --name "^$VOLTRANE_TITLE\$" 2>/dev/null || true; } | wc -l; }
owned_by() { [ "$(name_owner_pid)" = "$1" ]; }
name_taken() { [ -n "$(name_owner_pid)" ]; }
# Starts a copy in the background; its pid is left in $started.
start() { "$program" "$@" >>"$work/app.log" 2>&1 & started=$!; pids+=($started); }
# Starts the first copy of a case and waits for its window ($win) and for
# its name on the bus.
start_owner() {
    start; first=$started
    win=$(wait_window "$VOLTRANE_TITLE" 20) || fail "no window of the first copy"
    wait_for 10 owned_by "$first" || fail "the first copy does not own the name"
}
# Runs one more copy and checks that it hands over: exit 0, nothing said,
# no window more.
hand_over() {
    local what=$1 before rc=0
    before=$(count_all)
    timeout 30 "$program" >"$work/hand-over.out" 2>&1 || rc=$?
    [ $rc -eq 0 ] || fail "$what: the start exited with $rc: $(cat "$work/hand-over.out")"
    [ ! -s "$work/hand-over.out" ] || fail "$what: the start said: $(cat "$work/hand-over.out")"
    sleep 0.3
    [ "$(count_all)" -eq "$before" ] || fail "$what: the start made a window"
}
# Puts another program's window in front (one per case, opened at the first
# call); its id is in $other.
other=""
other_in_front() {
    if [ -z "$other" ]; then
        xmessage -title "Другое окно" -geometry +0+0 "поверх" &
        pids+=($!)
        other=$(timeout 10 xdotool search --sync --onlyvisible --name '^Другое окно$' | head -n 1) || fail "no other window"
    fi
    timeout 10 xdotool windowactivate --sync "$other" || true
    wait_active "$other" || fail "the other window did not become active (active: $(active))"
}
# A display name no X server answers at.
free_display=$(( ${DISPLAY#:} + 50 ))
while [ -e "/tmp/.X11-unix/X$free_display" ]; do free_display=$((free_display + 1)); done
no_display=":$free_display"
# Ends every copy and helper started so far, and begins on a new bus.
next_case() {
    stop_processes "${pids[@]}"
    pids=() other=""
    wait_for 10 bash -c "! xdotool search --name '^$VOLTRANE_TITLE\$' >/dev/null 2>&1" || true
    new_bus
}

# --- fifty starts at once with nothing running: one window, every other start exits 0
copies=()
for _ in $(seq 50); do "$program" >>"$work/fifty.log" 2>&1 & copies+=($!); done
pids+=("${copies[@]}")
running() { local n=0 pid; for pid in "${copies[@]}"; do kill -0 "$pid" 2>/dev/null && n=$((n + 1)); done; echo $n; }
one_running() { [ "$(running)" -eq 1 ]; }
wait_for 60 one_running || fail "$(running) of 50 copies still run"
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window of 50 starts"
for pid in "${copies[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then survivor=$pid; else wait "$pid" || fail "a start exited with $?"; fi
done
sleep 1
[ "$(count_windows)" -eq 1 ] || fail "50 starts gave $(count_windows) windows"
owned_by "$survivor" || fail "the copy with the window does not own the name"
[ ! -s "$work/fifty.log" ] || fail "the starts said: $(sort "$work/fifty.log" | uniq -c)"
echo "ok: 50 starts at once: one window, 49 exits with 0"
next_case

# --- a second start while the first is still starting
start; first=$started
wait_for 20 name_taken || fail "the first copy did not take the name"
window_then=$(count_windows)
# (the first copy's window may appear meanwhile: the count is taken after)
rc=0
timeout 30 "$program" >"$work/hand-over.out" 2>&1 || rc=$?
[ $rc -eq 0 ] && [ ! -s "$work/hand-over.out" ] || fail "a start while the first starts: exit $rc: $(cat "$work/hand-over.out")"
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window"
sleep 0.5
[ "$(count_windows)" -eq 1 ] || fail "$(count_windows) windows"
echo "ok: a start while the first starts hands over (the first's window was $([ "$window_then" -eq 0 ] && echo "not yet ")up)"

# --- a start activates the running window from under another, and restores it minimized
win=$(wait_window "$VOLTRANE_TITLE" 20)
other_in_front
hand_over "second start"
wait_active "$win" || fail "the second start did not activate the first window"
timeout 10 xdotool windowminimize --sync "$win" || fail "the window was not minimized"
hand_over "start while minimized"
wait_active "$win" || fail "the minimized window was not activated"
! xprop -id "$win" _NET_WM_STATE | grep -q HIDDEN || fail "the window stayed minimized"
echo "ok: a start activates the window, restored from minimized"

# --- the About window, or an error box, comes forward rather than the main window
timeout 10 xdotool windowactivate --sync "$win" || fail "the window was not activated"
xdotool mousemove --window "$win" 706 407 click 1  # «О программе»
about=$(wait_window "О программе" 10) || fail "the About window did not open"
other_in_front
hand_over "start with the About window open"
wait_active "$about" || fail "the About window was not brought forward (active: $(active))"
xdotool key --clearmodifiers Escape
wait_active "$win" || fail "the About window did not close"
# Vin 0: the converter's calculation fails with a box
xdotool mousemove --window "$win" 417 51 click 1 key --clearmodifiers End BackSpace BackSpace 0
xdotool mousemove --window "$win" 239 244 click 1
is_box() { [ -n "$(windows_titled "$VOLTRANE_TITLE" | grep -vx "$win")" ]; }
wait_for 10 is_box || fail "no error box"
box=$(windows_titled "$VOLTRANE_TITLE" | grep -vx "$win" | head -n 1)
other_in_front
hand_over "start with an error box open"
wait_active "$box" || fail "the error box was not brought forward (active: $(active))"
xdotool key --clearmodifiers Return
echo "ok: an open About window or error box comes forward"

# --- after SIGKILL, the next start is a first copy
kill -KILL "$first"
wait "$first" 2>/dev/null || true
start; first=$started
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window after the first copy was killed"
wait_for 10 owned_by "$first" || fail "the next copy does not own the name"
echo "ok: after SIGKILL the next start is a first copy"

# --- a stopped owner: each start says so once the wait is over and opens its
# own window; the owner woken does not take the focus for them; once it is
# killed a copy with its own window owns the name and takes later starts
win=$(wait_window "$VOLTRANE_TITLE" 20)
kill -STOP "$first"
crowd=()
for i in 1 2 3 4 5; do "$program" >/dev/null 2>"$work/stopped-$i.err" & crowd+=($!); done
pids+=("${crowd[@]}")
all_said() { local i; for i in 1 2 3 4 5; do [ -s "$work/stopped-$i.err" ] || return 1; done; }
wait_for 60 all_said || fail "not every start against a stopped owner said why it opens its own window"
for i in 1 2 3 4 5; do
    [ "$(cat "$work/stopped-$i.err")" = "opening a window of its own: the running copy did not answer within 10 s" ] ||
        fail "start $i said: $(cat "$work/stopped-$i.err")"
done
wait_for 30 windows_at_least 6 || fail "only $(count_windows) windows for 6 copies"
other_in_front
kill -CONT "$first"
sleep 2
is_active "$other" || fail "the owner took the focus for starts that had given up"
hand_over "start after SIGCONT"
wait_active "$win" || fail "the woken owner does not take a start"
kill -KILL "$first"
wait "$first" 2>/dev/null || true
in_crowd() { local owner pid; owner=$(name_owner_pid); for pid in "${crowd[@]}"; do [ "$owner" = "$pid" ] && return 0; done; return 1; }
wait_for 10 in_crowd || fail "no copy with its own window took the name"
hand_over "start after the stopped owner was killed"
echo "ok: a stopped owner: 5 starts said so in one line and opened their windows; no late focus; the name passed on"
next_case

# --- a main window another X client destroys (a tool, a window manager that
# goes down with it): the copy ends as its closing would, saying nothing, and
# the next start is a first copy with a window
"$program" >"$work/destroyed.out" 2>&1 &
first=$!
pids+=($first)
win=$(wait_window "$VOLTRANE_TITLE" 20) || fail "no window of the first copy"
wait_for 10 owned_by "$first" || fail "the first copy does not own the name"
xdotool windowclose "$win"
wait_gone "$first" 10 || fail "the copy whose window was destroyed lives on$(owned_by "$first" && echo ", owning the name")"
rc=0
wait "$first" || rc=$?
[ $rc -eq 0 ] || fail "the copy whose window was destroyed exited with $rc"
[ ! -s "$work/destroyed.out" ] || fail "the copy whose window was destroyed said: $(head -c 300 "$work/destroyed.out")"
start; first=$started
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window for the start after the destroyed window"
wait_for 10 owned_by "$first" || fail "the start after the destroyed window does not own the name"
echo "ok: a main window destroyed from outside ends its copy with 0; the next start opens a window"
next_case

# --- a start on another X display of the same session bus hands over to the
# copy on the first, says so in one line and completes its own launcher's
# startup notification on its own display; the same display under another
# of its names is not another
start_owner
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/second.display" 2>>"$work/second.log" &
pids+=($!)
wait_for 10 test -s "$work/second.display" || fail "no second X server"
second=":$(cat "$work/second.display")"
DISPLAY=$second "$listener" >"$work/startup-second.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q '^ready$' "$work/startup-second.log" || fail "the listener on the second display did not start"
rc=0
DISPLAY=$second DESKTOP_STARTUP_ID=second-display_TIME5 "$program" >"$work/second.out" 2>"$work/second.err" || rc=$?
[ $rc -eq 0 ] || fail "the start on the second display exited with $rc: $(cat "$work/second.err")"
[ "$(cat "$work/second.err")" = "the running copy is on another display: $DISPLAY" ] ||
    fail "the start on the second display said: $(cat "$work/second.err")"
[ ! -s "$work/second.out" ] || fail "the start on the second display wrote: $(cat "$work/second.out")"
wait_for 5 grep -qxF 'remove: ID=second-display_TIME5' "$work/startup-second.log" ||
    fail "the launcher on the second display was not told its start is complete: $(cat "$work/startup-second.log")"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
[ "$(count_windows)" -eq 1 ] || fail "$(count_windows) windows on the first display"
DISPLAY=$DISPLAY.0 hand_over "a start on $DISPLAY.0"
DISPLAY=unix$DISPLAY hand_over "a start on unix$DISPLAY"
echo "ok: a start on another display hands over, says so in one line and completes its own startup notification there"
next_case

# --- a copy that is closing gives the name up before it answers: 20 starts
# that call it while it closes (off the CPU for 300 ms meanwhile) end in
# exactly one window, every other start exiting 0
start_owner
timeout 10 xdotool windowactivate --sync "$win" || fail "the window was not activated"
kill -STOP "$first"
xdotool key --clearmodifiers alt+F4
crowd=()
for i in $(seq 20); do "$program" >"$work/closing-$i.out" 2>&1 & crowd+=($!); done
pids+=("${crowd[@]}")
sleep 0.3
kill -CONT "$first"
wait_gone "$first" 10 || fail "the closing copy did not end"
crowd_running() { local n=0 pid; for pid in "${crowd[@]}"; do kill -0 "$pid" 2>/dev/null && n=$((n + 1)); done; echo $n; }
one_of_crowd() { [ "$(crowd_running)" -eq 1 ]; }
wait_for 30 one_of_crowd || fail "$(crowd_running) of 20 starts run after the owner closed (no start may be lost)"
for i in $(seq 20); do
    pid=${crowd[$((i - 1))]}
    kill -0 "$pid" 2>/dev/null && continue
    rc=0
    wait "$pid" || rc=$?
    [ $rc -eq 0 ] || fail "a start during the close exited with $rc: $(cat "$work/closing-$i.out")"
done
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window after 20 starts during the close"
sleep 0.5
[ "$(count_windows)" -eq 1 ] || fail "$(count_windows) windows after 20 starts during the close"
echo "ok: 20 starts while the owner closed: one window, 19 exits with 0"
next_case

# --- a flood of Activate calls: every call answered, the owner answers a
# ping within 100 ms throughout, no window more, the window manager free and
# the owner's memory flat; then an absurd startup id is not passed on to the
# window system, a sane one is
start_owner
other_in_front
hand_over "start before the flood"  # the activation's own first allocations
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
rss_before=$(rss "$first")
windows_before=$(count_all)
timeout 60 "$bus_caller" flood "$VOLTRANE_APP_ID" 3000 1000 >"$work/flood.out" || fail "the flood: $(cat "$work/flood.out")"
grep -qx 'answered 3000 of 3000' "$work/flood.out" || fail "not every call of the flood was answered: $(cat "$work/flood.out")"
slowest=$(awk '/^slowest ping/ { print $3 }' "$work/flood.out")
[ "$slowest" -le 100 ] || fail "the owner answered a ping only after $slowest ms during the flood"
[ "$(count_all)" -eq "$windows_before" ] || fail "the flood made a window"
timeout 5 xdotool windowactivate --sync "$other" || fail "the window manager did not activate a window after the flood"
rss_growth=$(($(rss "$first") - rss_before))
# Under AddressSanitizer (the sanitizer build's tests set ASAN_OPTIONS) a
# freed block waits in its quarantine, so the owner's RSS counts every
# allocation of the flood, not what it holds: a held call would show in the
# plain build's bound, the sanitizer build's only keeps a runaway out.
rss_bound=2048
[ -z "${ASAN_OPTIONS:-}" ] || rss_bound=8192
[ "$rss_growth" -lt "$rss_bound" ] || fail "the owner grew by $rss_growth KiB over 3,000 calls"
echo "ok: 3,000 Activate calls in a second: all answered, slowest ping $slowest ms, no window more, RSS +$rss_growth KiB"

"$listener" >"$work/startup.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q '^ready$' "$work/startup.log" || fail "the listener did not start"
timeout 30 "$bus_caller" activate "$VOLTRANE_APP_ID" bytes:1048576 || fail "the call with a 1 MB startup id was not answered"
DESKTOP_STARTUP_ID=$(printf 'y%.0s' $(seq 300)) hand_over "start with a 300-byte startup id"
DESKTOP_STARTUP_ID=$'tab\tin_TIME1' hand_over "start with a tab in its startup id"
sleep 0.3
timeout 30 "$bus_caller" activate "$VOLTRANE_APP_ID" sane-id_TIME1 || fail "the call with a sane startup id was not answered"
wait_for 10 grep -q '^remove: ID=sane-id_TIME1$' "$work/startup.log" || fail "the sane startup id was not passed on"
[ "$(grep -c '^remove:' "$work/startup.log")" -eq 1 ] ||
    fail "an absurd startup id was passed on: $(grep '^remove:' "$work/startup.log" | cut -c1-80)"
echo "ok: startup ids of 1 MB, 300 bytes and with a tab are not passed on; a sane one is"
next_case

# --- the running copy's window keeps repainting while its check of a caller
# waits on a stopped bus
start_owner
timeout 10 xdotool windowactivate --sync "$win" || fail "the window was not activated"
kill -STOP "$first"
"$bus_caller" activate "$VOLTRANE_APP_ID" check_TIME1 >/dev/null 2>&1 &
pids+=($!)
sleep 0.5  # the bus has passed the call on to the stopped copy
kill -STOP "$bus_pid"
kill -CONT "$first"
sleep 0.5
shot() { xwd -silent -id "$win" | md5sum; }
before=$(shot)
xdotool mousemove --window "$win" 417 51 click 1 key --clearmodifiers End 5
repainted() { [ "$(shot)" != "$before" ]; }
wait_for 5 repainted || fail "the window did not repaint while a caller's check waited on a stopped bus"
kill -CONT "$bus_pid"
echo "ok: the window repaints while a caller's check waits on a stopped bus"
next_case

# --- an owner killed while starts wait for its answer: the name passes to one
# of them, which opens the one window, and the others hand over to it
start_owner
kill -STOP "$first"
waiting=()
for i in 1 2 3 4 5; do "$program" >"$work/orphaned-$i.out" 2>&1 & waiting+=($!); done
pids+=("${waiting[@]}")
sleep 2
kill -KILL "$first"
wait "$first" 2>/dev/null || true
still_running() { local n=0 pid; for pid in "${waiting[@]}"; do kill -0 "$pid" 2>/dev/null && n=$((n + 1)); done; echo $n; }
one_waiting_left() { [ "$(still_running)" -eq 1 ]; }
wait_for 30 one_waiting_left || fail "$(still_running) of the 5 starts still run after the owner was killed"
for i in 1 2 3 4 5; do
    pid=${waiting[$((i - 1))]}
    kill -0 "$pid" 2>/dev/null && continue
    rc=0
    wait "$pid" || rc=$?
    [ $rc -eq 0 ] || fail "a start waiting on the killed owner exited with $rc: $(cat "$work/orphaned-$i.out")"
    [ ! -s "$work/orphaned-$i.out" ] || fail "a start waiting on the killed owner said: $(cat "$work/orphaned-$i.out")"
done
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window after the owner was killed"
sleep 0.5
[ "$(count_windows)" -eq 1 ] || fail "$(count_windows) windows after the owner was killed while 5 starts waited"
echo "ok: an owner killed while 5 starts waited: one of them took the name and the window, 4 handed over"
next_case

# --- no session bus: one line, and the window
for row in "address-of-nothing" "none-set"; do
    case $row in
        address-of-nothing) env=(DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus") ;;
        none-set) env=(-u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR") ;;
    esac
    env "${env[@]}" "$program" >"$work/nobus.out" 2>"$work/nobus.err" &
    copy=$!
    pids+=($copy)
    wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "[$row] no window without a session bus"
    sleep 0.5
    [ "$(wc -l <"$work/nobus.err")" -eq 1 ] && grep -q '^running without the single-copy guard: no session bus: ' "$work/nobus.err" ||
        fail "[$row] said: $(cat "$work/nobus.err")"
    kill "$copy"
    wait "$copy" 2>/dev/null || true
    echo "ok: no session bus ($row): $(cat "$work/nobus.err")"
done
next_case

# --- no session bus address, and an autolaunch that does not answer (a
# dbus-launch installed, no bus for it; it answers after 15 s or never): a
# start waits for it at most the bound, then opens its own window, saying
# why in one line (each row in a mount namespace of its own, where the
# helper is ours)
mkdir -p "$work/fakebin"
run_with_fake_autolaunch=""
for how in "unshare --mount" "unshare --map-root-user --mount"; do
    if $how sh -c "mount -t overlay overlay -o lowerdir=$work/fakebin:/usr/bin /usr/bin" 2>/dev/null; then
        run_with_fake_autolaunch=$how
        break
    fi
done
if [ -z "$run_with_fake_autolaunch" ]; then
    echo "skip: a hung autolaunch (no mount namespace to put a dbus-launch in)"
else
    for row in never late; do
        case $row in
            never) answer='while kill -0 "$PPID" 2>/dev/null; do sleep 0.2; done; exit 1' ;;  # (ends with its caller)
            late) answer='sleep 15; exit 1' ;;
        esac
        printf '#!/bin/sh\necho $$ >>"%s"\n%s\n' "$work/autolaunch.pids" "$answer" >"$work/fakebin/dbus-launch"
        chmod +x "$work/fakebin/dbus-launch"
        began=$SECONDS
        $run_with_fake_autolaunch sh -c 'mount -t overlay overlay -o lowerdir="$1":/usr/bin /usr/bin && shift && exec "$@"' \
            sh "$work/fakebin" env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" "$program" \
            >/dev/null 2>"$work/autolaunch.err" &
        copy=$!
        pids+=($copy)
        wait_window "$VOLTRANE_TITLE" 15 >/dev/null ||
            fail "[$row] no window within 15 s with an autolaunch that does not answer (said: $(cat "$work/autolaunch.err"))"
        sleep 0.3
        [ "$(wc -l <"$work/autolaunch.err")" -eq 1 ] && grep -q '^running without the single-copy guard: ' "$work/autolaunch.err" ||
            fail "[$row] said: $(cat "$work/autolaunch.err")"
        kill "$copy"
        wait "$copy" 2>/dev/null || true
        [ ! -s "$work/autolaunch.pids" ] || { kill $(cat "$work/autolaunch.pids") 2>/dev/null || true; rm -f "$work/autolaunch.pids"; }
        echo "ok: an autolaunch that answers $row: the window after $((SECONDS - began)) s, one line: $(cat "$work/autolaunch.err")"
    done
fi
next_case

# --- a bus that does not answer (its daemon stopped, or a socket that
# accepts and never talks): a start waits at most the bound, says so in one
# line and opens its own window; the name its late call may still get is
# not kept by a copy that serves no one
silent_socket='import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(64)
held = []
while True:
    held.append(s.accept()[0])'
for row in stopped-daemon silent-socket; do
    env=()
    case $row in
        stopped-daemon) kill -STOP "$bus_pid" ;;
        silent-socket)
            python3 -c "$silent_socket" "$work/silent.sock" &
            pids+=($!)
            wait_for 10 test -S "$work/silent.sock" || fail "no silent socket"
            env=(DBUS_SESSION_BUS_ADDRESS="unix:path=$work/silent.sock") ;;
    esac
    env "${env[@]}" "$program" >/dev/null 2>"$work/hung.err" &
    copy=$!
    pids+=($copy)
    wait_window "$VOLTRANE_TITLE" 15 >/dev/null || fail "[$row] no window within 15 s"
    sleep 0.3
    [ "$(cat "$work/hung.err")" = "running without the single-copy guard: the session bus did not answer within 10 s" ] ||
        fail "[$row] said: $(cat "$work/hung.err")"
    kill -CONT "$bus_pid"
    sleep 1
    ! owned_by "$copy" || fail "[$row] the copy without the guard kept the name"
    kill "$copy"
    wait "$copy" 2>/dev/null || true
    echo "ok: a bus that does not answer ($row): one line, and the window"
done
next_case

# --- a first copy with stdin, stdout and stderr closed opens its window and takes later starts
"$program" <&- >&- 2>&- &
first=$!
pids+=($first)
win=$(wait_window "$VOLTRANE_TITLE" 20) || fail "no window with stdio closed"
wait_for 10 owned_by "$first" || fail "the copy with stdio closed does not own the name"
other_in_front
hand_over "start beside a copy with stdio closed"
wait_active "$win" || fail "the copy with stdio closed was not activated"
echo "ok: stdio closed: the window opens and a later start hands over"
next_case

# --- a start whose stderr is a pipe no one reads: its one line does not end
# it, the window opens
python3 -c 'import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # as a shell leaves it, not as Python
r, w = os.pipe()
os.close(r)
os.dup2(w, 2)
os.execvp(sys.argv[1], sys.argv[1:])' env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$program" &
copy=$!
pids+=($copy)
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window for a start whose stderr no one reads"
kill -0 "$copy" 2>/dev/null || fail "the start whose stderr no one reads ended"
echo "ok: stderr a pipe without a reader: the window opens"
next_case

# --- a start whose stderr is a pipe that is full and that no one reads (the
# reader held open): its one line does not hold it, the window opens
python3 -c 'import fcntl, os, sys
r, w = os.pipe()
fcntl.fcntl(w, fcntl.F_SETFL, os.O_NONBLOCK)
try:
    while True:
        os.write(w, b"x" * 4096)
except BlockingIOError:
    pass
fcntl.fcntl(w, fcntl.F_SETFL, 0)
os.dup2(w, 2)
os.set_inheritable(r, True)
os.execvp(sys.argv[1], sys.argv[1:])' env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$program" &
copy=$!
pids+=($copy)
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window for a start whose stderr is a full pipe"
kill -0 "$copy" 2>/dev/null || fail "the start whose stderr is a full pipe ended"
echo "ok: stderr a full pipe no one reads: the window opens"
next_case

# --- a platform that shows no window takes no name and does not hand over
start -platform offscreen; offscreen=$started
wait_for 20 grep -q libqoffscreen "/proc/$offscreen/maps" 2>/dev/null || fail "the offscreen copy did not start"
! name_taken || fail "the offscreen copy took the name"
start; first=$started
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "a plain start beside an offscreen copy showed no window"
QT_QPA_PLATFORM=minimal "$program" >>"$work/app.log" 2>&1 & minimal=$!
pids+=($minimal)
sleep 1
kill -0 "$minimal" 2>/dev/null || fail "the minimal-platform copy handed over"
echo "ok: offscreen and minimal take no name and hand nothing over"
next_case

# --- of a list of platforms Qt takes the first that starts: a copy that ends
# up on one that shows no window (no X server for xcb) lets the name go, and
# a plain start beside it opens a window
for row in argument environment; do
    case $row in
        argument) cmd=(env DISPLAY="$no_display" "$program" -platform 'xcb;offscreen') ;;
        environment) cmd=(env DISPLAY="$no_display" QT_QPA_PLATFORM='xcb;offscreen' "$program") ;;
    esac
    "${cmd[@]}" >>"$work/app.log" 2>&1 &
    fallen=$!
    pids+=($fallen)
    wait_for 20 grep -q libqoffscreen "/proc/$fallen/maps" 2>/dev/null || fail "[$row] the copy did not fall back to offscreen"
    name_free() { ! name_taken; }
    wait_for 5 name_free || fail "[$row] the copy that fell back to offscreen keeps the name"
    kill -0 "$fallen" 2>/dev/null || fail "[$row] the copy that fell back to offscreen ended"
    start; first=$started
    wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "[$row] a plain start beside the offscreen copy showed no window"
    wait_for 10 owned_by "$first" || fail "[$row] the plain start does not own the name"
    next_case
    echo "ok: a list of platforms falling back to offscreen ($row): no name kept, a plain start opens its window"
done

# --- on Wayland (a headless compositor) a second start hands over and exits 0
if ! command -v weston >/dev/null; then
    echo "skip: Wayland (weston is not installed)"
elif ! ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
    echo "skip: Wayland (Qt's Wayland platform is not installed)"
else
    weston --backend=headless-backend.so --socket=wayland-voltrane-test --idle-time=0 >"$work/weston.log" 2>&1 &
    pids+=($!)
    wait_for 20 test -S "$XDG_RUNTIME_DIR/wayland-voltrane-test" || fail "weston did not start: $(cat "$work/weston.log")"
    wayland=(env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-voltrane-test)
    "${wayland[@]}" "$program" >>"$work/app.log" 2>&1 &
    first=$!
    pids+=($first)
    wait_for 20 owned_by "$first" || fail "the Wayland copy does not own the name"
    wait_for 20 grep -q libqwayland "/proc/$first/maps" 2>/dev/null || fail "the copy did not start on Wayland"
    rc=0
    timeout 30 "${wayland[@]}" XDG_ACTIVATION_TOKEN=test-token "$program" >"$work/wayland.out" 2>&1 || rc=$?
    [ $rc -eq 0 ] && [ ! -s "$work/wayland.out" ] || fail "the second Wayland start: exit $rc: $(cat "$work/wayland.out")"
    kill -0 "$first" 2>/dev/null || fail "the first Wayland copy ended"
    echo "ok: Wayland: the second start hands over and exits 0"
fi
