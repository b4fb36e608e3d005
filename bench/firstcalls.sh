#!/usr/bin/env bash
# What of the ring picker and the catalogue runs at a start, and when: the
# release build (bench/build.sh) under gdb on a private Xvfb display with
# openbox, every call of these functions counted, in the order of their first
# call, with the main window's paints among them: before the main window's
# first paint, from it until a click on «Подбор…» some seconds after the
# start, and after the click. Nothing of the picker may come before the
# click.
# Usage: bench/firstcalls.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bench/build.sh
command -v gdb >/dev/null || { echo "firstcalls: gdb is not installed" >&2; exit 1; }

source scripts/lib/xsession.sh
work=$(mktemp -d)
trap 'xsession_stop; rm -rf "$work"' EXIT
xsession_start "$work/x" || exit 1
export QT_QPA_PLATFORM=xcb HOME="$work/home" LC_ALL=ru_RU.UTF-8
# No session bus: the copy runs unguarded, and nothing waits on a bus.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
unset WAYLAND_DISPLAY
mkdir -p "$HOME"

functions=(voltrane::qt::TMainForm::paintEvent voltrane::qt::TPickerForm::TPickerForm
           voltrane::form::pickerFormControls voltrane::form::pickerColumns voltrane::form::RingPicker::RingPicker
           voltrane::form::ringCurve voltrane::form::layOutCurve voltrane::catalogue voltrane::findRing
           voltrane::designRing voltrane::wireAtOrAbove)
{
    echo "set pagination off"
    echo "set breakpoint pending on"
    for f in "${functions[@]}"; do
        printf 'break %s\ncommands\nsilent\nprintf "CALL %s\\n"\ncontinue\nend\n' "$f" "$f"
    done
    echo run
} >"$work/gdb"

# The button's middle in the main window's client area (form/mainformtable.h).
(sleep 6
 window=$(xdotool search --onlyvisible --name '^Voltrane$' | head -n 1)
 [ -z "$window" ] || xdotool mousemove --window "$window" 528 258 click 1) &
clicker=$!
timeout 12 gdb -batch -x "$work/gdb" build/release/app/voltrane 2>/dev/null | grep --line-buffered '^CALL' >"$work/calls" || true
wait "$clicker" || true
# The calls counted before the main window's first paint, from it until the
# click opened the picker (its window's constructor), and after.
awk 'BEGIN {phase = 0}
     $2 ~ /TMainForm::paintEvent/ && phase == 0 {phase = 1}
     $2 ~ /TPickerForm::TPickerForm/ && phase < 2 {phase = 2}
     {n[$2, phase]++; if (!seen[$2]++) order[++k] = $2}
     END {
         printf "%14s %14s %14s  %s\n", "before paint", "until click", "after click", "function"
         for (i = 1; i <= k; i++)
             printf "%14d %14d %14d  %s\n", n[order[i], 0], n[order[i], 1], n[order[i], 2], order[i]
     }' "$work/calls"
