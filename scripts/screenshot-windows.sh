#!/usr/bin/env bash
# Takes the README's screenshot of the Win32 window: the x86_64 build run
# under Wine on a private Xvfb with openbox, in a Russian locale, with its
# frame, as it opens: the defaults' results, B with its warning mark. Build first: cmake --preset windows-x86_64 && cmake --build --preset windows-x86_64
# With --high-contrast, in a high-contrast scheme (white text on black) and
# without visual styles, as Windows shows the program there.
# With --carry-over, after the carry-over button has been pressed from the
# keyboard (Tab past every stop of both groups, Space): the converter's L and
# Ipeak in the ring, the ring calculated.
# With --picker, the ring picker «Подбор кольца» opened after the carry-over
# (Shift+Tab back to the ring group's «Подбор…», Space): the rings that carry
# the converter's design, the first selected with its curve and the list
# focused; the picker's window alone is taken.
# Usage: scripts/screenshot-windows.sh [--high-contrast] [--carry-over | --picker] [OUT.png]
#        (default docs/screenshot-windows.png)
set -euo pipefail
cd "$(dirname "$0")/.."
high_contrast=no
carry_over=no
picker=no
while [ $# -gt 0 ]; do
    case $1 in
        --high-contrast) high_contrast=yes ;;
        --carry-over) carry_over=yes ;;
        --picker) carry_over=yes; picker=yes ;;
        *) break ;;
    esac
    shift
done
out=$(realpath -m "${1:-docs/screenshot-windows.png}")
build=build/windows-x86_64
exe=$build/app/voltrane.exe
[ -f "$exe" ] || { echo "no $exe: build the windows-x86_64 preset first" >&2; exit 1; }
for tool in import xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh screenshot)" >&2; exit 1; }
done

source scripts/lib/xsession.sh
source scripts/lib/wine.sh
session=$PWD/build/screenshot-windows
trap 'wine_stop; xsession_stop' EXIT
rm -rf "$session"
mkdir -p "$session"
xsession_start "$session/x"
# The prefix and the program in one Russian locale (see scripts/test-windows.sh).
{ export LC_ALL=ru_RU.UTF-8; } 2>/dev/null
wine_setup "$session/prefix"
if [ $high_contrast = yes ]; then
    # The scheme the tests' high-contrast run sets (scripts/test-windows.sh).
    wine_user_setting 'Control Panel\Colors' WindowText REG_SZ '255 255 255'
    wine_user_setting 'Control Panel\Colors' Window REG_SZ '0 0 0'
    wine_user_setting 'Software\Microsoft\Windows\CurrentVersion\ThemeManager' ThemeActive REG_SZ 0
    wine_restart
fi
# openbox shows a window about its empty configuration: out of the picture.
for id in $(xdotool search --name '^Openbox' 2>/dev/null); do xdotool windowclose "$id" 2>/dev/null || true; done

wine "$exe" >"$session/voltrane.log" 2>&1 &
id=
for _ in $(seq 200); do
    id=$(LC_ALL=C xdotool search --onlyvisible --name '^Voltrane$' 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.1
done
[ -n "$id" ] || { echo "the window did not appear" >&2; exit 1; }
# As the window opens (the README's Qt screenshot shows the same): the
# defaults' results, the toroid's B warned as saturating the core. The
# pointer out of the way, so no tooltip covers it.
xdotool mousemove 0 0
sleep 1
if [ $carry_over = yes ]; then
    xdotool windowactivate --sync "$id" 2>/dev/null || true
    # The carry-over button is the 23rd stop: 22 Tabs from the first field.
    for _ in $(seq 22); do xdotool key --delay 40 Tab; done
    xdotool key space
    sleep 1
fi
if [ $picker = yes ]; then
    # «Подбор…» is the stop before it.
    xdotool key --delay 40 shift+Tab
    xdotool key space
    id=
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name '^Подбор кольца$' 2>/dev/null | head -n 1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "the picker did not appear" >&2; exit 1; }
    # Tab past the filter, the choice and «показать все» to the list: its
    # selected row in the highlight.
    for _ in $(seq 3); do xdotool key --delay 40 Tab; done
    xdotool mousemove 0 0
    sleep 1
fi
frame=$(LC_ALL=C xwininfo -id "$id" -children | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
import -window "$frame" "$out"
echo "wrote $out"
