#!/usr/bin/env bash
# The single-copy guard as the user meets it: real copies of the program under
# a real window manager. Usage: instance_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/xsession.sh"
command -v xmessage >/dev/null || { echo "SKIP: xmessage is not installed"; exit 77; }

active() { xprop -root _NET_ACTIVE_WINDOW | sed -E 's/.*# (0x[0-9a-f]+).*/\1/' | xargs printf '%d\n' 2>/dev/null; }
# Waits up to 3 s for window $1 to be the active one.
is_active() { [ "$(active)" = "$1" ]; }
wait_active() { wait_for 3 is_active "$1"; }
count_windows() { windows_titled Voltrane | wc -l; }
windows_at_least() { [ "$(count_windows)" -ge "$1" ]; }
no_windows() { [ "$(count_windows)" -eq 0 ]; }
has_icon() { xprop -id "$1" _NET_WM_ICON | grep -F "$2" >/dev/null; }
# Every X window titled Voltrane, mapped or not.
count_all() { xdotool search --name '^Voltrane$' 2>/dev/null | wc -l; }
# Starts a copy in the background; its pid is left in $started.
start() { "$program" >>"$work/app.log" 2>&1 & started=$!; pids+=($started); }
# Runs one more copy and checks that it hands over: exit 0, quickly, nothing shown.
hand_over() {
    local before t0 t1 rc=0
    before=$(count_all)
    t0=$(date +%s%N)
    "$program" >>"$work/app.log" 2>&1 || rc=$?
    t1=$(date +%s%N)
    [ $rc -eq 0 ] || fail "$1: the second copy exited with $rc"
    [ $(( (t1 - t0) / 1000000 )) -lt 1500 ] || fail "$1: the hand-over took $(( (t1 - t0) / 1000000 )) ms"
    [ "$(count_all)" -eq "$before" ] || fail "$1: the second copy made a window"
}

# --- a first copy
start; first=$started
win=$(wait_window Voltrane 20) || fail "no window"
# The icon follows the first paint. (has_icon lets grep read xprop's whole
# picture of the icon: with -q it would stop early and, under pipefail, fail
# the pipeline on xprop's broken pipe.)
wait_for 3 has_icon "$win" "_NET_WM_ICON(CARDINAL) = " || fail "the window has no icon"
has_icon "$win" "Icon (128 x 128)" || fail "the icon has no large image"

# --- a second start activates the first copy's window, even from under another window
xmessage -title "Другое окно" -geometry +0+0 "поверх" &
pids+=($!)
other=$(timeout 10 xdotool search --sync --onlyvisible --name '^Другое окно$' | head -n 1) || fail "no other window"
xdotool windowactivate --sync "$other"
wait_active "$other" || fail "the other window did not become active"
hand_over "second start"
wait_active "$win" || fail "the second start did not activate the first window"
echo "ok: hand-over activates"

# --- a minimized window is restored
xdotool windowminimize --sync "$win"
hand_over "start while minimized"
wait_active "$win" || fail "the minimized window was not activated"
xprop -id "$win" _NET_WM_STATE | grep -q HIDDEN && fail "the window stayed minimized"
echo "ok: minimized window restored"

# --- a foreign window titled Voltrane does not confuse the hand-over
xmessage -title Voltrane -geometry +300+300 "чужое окно" &
foreign_pid=$!
pids+=($foreign_pid)
sleep 0.5
xdotool windowactivate --sync "$other"
hand_over "start beside a foreign Voltrane window"
wait_active "$win" || fail "the foreign window got in the way"
kill "$foreign_pid"
echo "ok: foreign window ignored"

# --- another runtime directory and another display are other sessions
other_runtime="$work/other-runtime"
mkdir -m 700 "$other_runtime"
XDG_RUNTIME_DIR="$other_runtime" "$program" >>"$work/app.log" 2>&1 &
independent=$!
pids+=($independent)
wait_for 20 windows_at_least 2 || true
[ "$(count_windows)" -eq 2 ] || fail "a copy with another runtime directory did not open its window"
kill "$independent"
wait "$independent" 2>/dev/null || true

Xvfb -displayfd 4 -screen 0 800x600x24 -nolisten tcp 4>"$work/display2" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display2" ] && break; sleep 0.05; done
DISPLAY=":$(cat "$work/display2")" "$program" >>"$work/app.log" 2>&1 &
on_other_display=$!
pids+=($on_other_display)
on_display2() { DISPLAY=":$(cat "$work/display2")" xdotool search --name '^Voltrane$' >/dev/null 2>&1; }
wait_for 20 on_display2 || true
kill -0 "$on_other_display" 2>/dev/null || fail "a copy on another display did not keep running"
on_display2 || fail "no window on the other display"
kill "$on_other_display"
echo "ok: other sessions independent"

# --- after SIGKILL, the next start is a first copy
kill -KILL "$first"
wait "$first" 2>/dev/null || true
wait_for 5 no_windows || true
start; first=$started
win=$(wait_window Voltrane 20) || fail "no window after the first copy was killed"
echo "ok: start after SIGKILL"
kill "$first"
wait "$first" 2>/dev/null || true
wait_for 5 no_windows || true

# --- ten copies started at once converge on one window
copies=()
for _ in $(seq 10); do start; copies+=("$started"); done
sleep 3
[ "$(count_windows)" -eq 1 ] || fail "ten copies left $(count_windows) windows"
ended=0 running=0
for pid in "${copies[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
        running=$((running + 1)); survivor=$pid
    else
        wait "$pid" || fail "a copy exited with $?"
        ended=$((ended + 1))
    fi
done
[ $ended -eq 9 ] && [ $running -eq 1 ] || fail "$running copies still run, $ended ended"
kill "$survivor"
echo "ok: ten at once"
