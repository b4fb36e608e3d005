#!/usr/bin/env bash
# What an idle window costs: wake-ups per minute (context switches of all the
# program's threads) of Voltrane's window, unfocused and focused once its text
# cursor has stopped blinking, beside a one-label Qt window and xlogo, on a
# private Xvfb display with openbox and a private session bus.
# Usage: bench/idle.sh [SECONDS]   (each measurement's length, default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

bench/build.sh

source scripts/lib/xsession.sh
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    xsession_stop
    rm -rf "$work"
}
trap cleanup EXIT
xsession_start "$work/x" || exit 1
export QT_QPA_PLATFORM=xcb HOME="$work/home" LC_ALL=ru_RU.UTF-8
unset WAYLAND_DISPLAY
mkdir -p "$HOME"
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

names=(voltrane qt-label xlogo)
commands=("build/release/app/voltrane" "build/bench/qtlabel" "xlogo")
titles=(Voltrane "Qt label" xlogo)  # (xlogo does not name its process on its window)
declare -A pid window
for i in "${!names[@]}"; do
    ${commands[$i]} >/dev/null 2>&1 &
    pid[${names[$i]}]=$!
    pids+=($!)
    window[${names[$i]}]=$(timeout 20 xdotool search --sync --onlyvisible --name "^${titles[$i]}\$" | head -n 1)
done
xmessage -geometry +600+500 "another window" &
pids+=($!)
other=$(timeout 20 xdotool search --sync --onlyvisible --name '^xmessage$' | head -n 1)

# "tid switches" for every thread of process $1: its context switches so
# far, each one time the thread went to sleep after it had been woken.
thread_switches() {
    local f
    for f in /proc/"$1"/task/*/status; do
        awk -v tid="${f//[^0-9]/}" '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { if (NR) print tid, s }' "$f" 2>/dev/null || true
    done
}
# Wake-ups per minute of the programs named ($2...), over the next $1
# seconds, looked at every second: a thread that ends meanwhile (Qt's pool lets an
# idle one go after 30 s) keeps what it was seen to do, one that starts
# counts from nothing.
per_minute() {
    local span=$1 name tid count t
    shift
    declare -A first last
    for name in "$@"; do
        while read -r tid count; do first[$name.$tid]=$count; last[$name.$tid]=$count; done \
            < <(thread_switches "${pid[$name]}")
    done
    for t in $(seq "$span"); do
        sleep 1
        for name in "$@"; do
            while read -r tid count; do
                [ -n "${first[$name.$tid]:-}" ] || first[$name.$tid]=0
                last[$name.$tid]=$count
            done < <(thread_switches "${pid[$name]}")
        done
    done
    for name in "$@"; do
        local sum=0 key
        for key in "${!last[@]}"; do
            [[ $key == "$name".* ]] && sum=$((sum + last[$key] - first[$key]))
        done
        echo "$name $((sum * 60 / span))"
    done
}
declare -A unfocused blinking focused
echo "Measuring for $seconds s each..." >&2
xdotool windowactivate --sync "$other" mousemove --window "$other" 20 20 click 1
# The start's own work settled: Qt's thread pool lets its idle threads go
# 30 s after their last task, each waking once to end.
sleep 35
while read -r name count; do unfocused[$name]=$count; done < <(per_minute "$seconds" "${names[@]}")
for name in "${names[@]}"; do
    # Focused and clicked into (Voltrane: into an input field, whose cursor
    # then blinks for 10 s), then left alone.
    xdotool windowactivate --sync "${window[$name]}" mousemove --window "${window[$name]}" 417 51 click 1 2>/dev/null ||
        xdotool windowactivate --sync "${window[$name]}" mousemove --window "${window[$name]}" 20 20 click 1
    read -r _ blinking[$name] < <(per_minute 8 "$name")
    sleep 4
    read -r _ focused[$name] < <(per_minute "$seconds" "$name")
done

echo
echo "Idle wake-ups per minute (context switches of all threads)"
printf '%-10s %-10s %-34s %s\n' program unfocused "focused, first 8 s after a click" "focused, from 12 s after it"
for name in "${names[@]}"; do
    printf '%-10s %-10s %-34s %s\n' "$name" "${unfocused[$name]}" "${blinking[$name]}" "${focused[$name]}"
done
echo "(over $seconds s; the first 8 s after the click scaled to a minute)"
