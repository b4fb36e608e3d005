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

Xvfb -displayfd 4 -screen 0 800x600x24 -nolisten tcp -noreset 4>"$work/display2" 2>/dev/null &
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
wait_for 5 no_windows || true

# --- a stopped first copy: none of sixty starts at once blocks in the guard
# (each is through it within 2 s of entering it, while copies on a loaded
# machine may wait long to be scheduled at all), each opens its own window as
# the first copy does not answer, and once that one runs again it does not
# take the focus for requests whose senders gave up
start; first=$started
win=$(wait_window Voltrane 20) || fail "no window"
kill -STOP "$first"
# A stopped process ignores SIGTERM until it runs again: never leave it so.
trap 'kill -CONT "$first" 2>/dev/null || true; cleanup' EXIT
crowd=()
for _ in $(seq 60); do start; crowd+=("$started"); done
# In the guard: holding the marker's lock file open. Through it: the file
# closed, the process ended, or Qt's threads started (the guard has one).
# A copy's time in the guard is measured from the first to the last look
# that found it there: never more than the truth, however slowly a loaded
# machine lets this loop go round, and a copy stuck there keeps being found.
declare -A first_seen last_seen passed_at
passed=0
deadline=$((SECONDS + 30))
while [ $passed -lt ${#crowd[@]} ] && [ $SECONDS -lt $deadline ]; do
    now=${EPOCHREALTIME/[.,]/}
    # (find fails on the copies that have ended meanwhile)
    holding=" $({ find $(printf '/proc/%s/fd ' "${crowd[@]}") -maxdepth 1 -lname '*.lock' 2>/dev/null || true; } |
                cut -d/ -f3 | tr '\n' ' ') "
    for pid in "${crowd[@]}"; do
        [ -n "${passed_at[$pid]:-}" ] && continue
        if [[ $holding == *" $pid "* ]]; then
            first_seen[$pid]=${first_seen[$pid]:-$now}
            last_seen[$pid]=$now
            continue
        fi
        state=Z
        read -r _ _ state _ <"/proc/$pid/stat" 2>/dev/null || true
        threads=(/proc/"$pid"/task/*)
        if [ -n "${first_seen[$pid]:-}" ] || [ "$state" = Z ] || [ ${#threads[@]} -gt 1 ]; then
            passed_at[$pid]=$now
            passed=$((passed + 1))
        fi
    done
    sleep 0.01
done
[ $passed -eq ${#crowd[@]} ] || fail "$(( ${#crowd[@]} - passed )) copies are still in the guard after 30 s"
slowest=0 seen=0
for pid in "${crowd[@]}"; do
    [ -n "${first_seen[$pid]:-}" ] || continue
    seen=$((seen + 1))
    ms=$(( (last_seen[$pid] - first_seen[$pid]) / 1000 ))
    [ $ms -gt $slowest ] && slowest=$ms
done
[ $slowest -lt 2000 ] || fail "a copy spent $slowest ms in the guard"
wait_for 60 windows_at_least 61 || fail "only $(count_windows) windows for 61 copies"
echo "ok: 60 starts against a stopped copy: the longest in the guard $slowest ms ($seen seen in it), 61 windows"

xmessage -title "Другое окно" -geometry +0+0 "поверх" &
pids+=($!)
other=$(timeout 10 xdotool search --sync --onlyvisible --name '^Другое окно$' | head -n 1) || fail "no other window"
xdotool windowactivate --sync "$other"
wait_active "$other" || fail "the other window did not become active"
kill -CONT "$first"
sleep 2
is_active "$other" || fail "the first copy took the focus after SIGCONT"
hand_over "start after SIGCONT"
wait_active "$win" || fail "the first copy does not answer after SIGCONT"
echo "ok: SIGCONT leaves the focus where it was"
kill "$first" "${crowd[@]}" 2>/dev/null || true
for pid in "$first" "${crowd[@]}"; do wait "$pid" 2>/dev/null || true; done
wait_for 10 no_windows || true

# --- another user has taken /tmp/voltrane-<uid> in the fallback's place
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
    echo "skip: squatted temporary name (needs root and the user nobody)"
    exit 0
fi
squat_tmp="$work/squat-tmp"
mkdir -m 1777 "$squat_tmp"
squat="$squat_tmp/voltrane-$(id -u)"
for form in directory symlink file fifo; do
    rm -rf "$squat"
    case $form in
        directory) mkdir -m 700 "$squat" ;;
        symlink) ln -s "$work" "$squat" ;;
        file) : >"$squat" ;;
        fifo) mkfifo "$squat" ;;
    esac
    chown -h nobody "$squat"
    home="$work/home-$form"
    mkdir -m 700 "$home"
    squatted=(env -u XDG_RUNTIME_DIR TMPDIR="$squat_tmp" HOME="$home" "$program")
    "${squatted[@]}" >>"$work/app.log" 2>&1 &
    copy=$!
    pids+=($copy)
    wait_window Voltrane 20 >/dev/null || fail "[$form] no window with /tmp taken"
    before=$(count_all)
    rc=0
    "${squatted[@]}" >>"$work/app.log" 2>&1 || rc=$?
    [ $rc -eq 0 ] || fail "[$form] the second start exited with $rc"
    [ "$(count_all)" -eq "$before" ] && [ "$(count_windows)" -eq 1 ] || fail "[$form] two starts gave two windows"
    kill "$copy"
    wait "$copy" 2>/dev/null || true
    wait_for 5 no_windows || true
    echo "ok: /tmp taken as a $form by another user: one window"
done

# Without a home folder either, the program still starts, saying it is unguarded.
env -u XDG_RUNTIME_DIR TMPDIR="$squat_tmp" HOME=/dev/null "$program" >"$work/unguarded.log" 2>&1 &
copy=$!
pids+=($copy)
wait_window Voltrane 20 >/dev/null || fail "no window without any private place"
grep -q '^running without the single-copy guard' "$work/unguarded.log" || fail "no word of the missing guard"
[ "$(wc -l <"$work/unguarded.log")" -eq 1 ] || fail "more than one line for the missing guard: $(cat "$work/unguarded.log")"
kill "$copy"
echo "ok: no private place: runs unguarded, saying so in one line"
