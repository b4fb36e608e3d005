#!/usr/bin/env bash
# Takes the README's screenshots: the real window under Xvfb and openbox, with
# its frame, in a Russian locale, driven by the keyboard as a user would.
# Usage: scripts/screenshot.sh [DIR]   (default: docs)
#   DIR/screenshot.png              the window as it opens
#   DIR/screenshot-long-result.png  a 5,3 mH choke: a long result shown whole
#   DIR/screenshot-cut-stale.png    a result too long for its field, cut with
#                                   its mark, and the converter's results
#                                   stale after Vin was edited
#   DIR/screenshot-warned.png       Vout 30: every converter result warned, marks beside
#                                   the fields, L «-277,778» at full size
#   DIR/screenshot-focus-notes.png  B reached by Tab: its notes next to it
#   DIR/screenshot-carry-over.png   the converter's L and Ipeak carried into
#                                   the ring and the ring calculated
#   DIR/screenshot-picker.png       «Подбор кольца» for the carried design, its
#                                   first ring's curve (and -150: at 1,5×)
# Names after DIR take only those shots (screenshot-picker, say).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-docs}")
mkdir -p "$dir"
shift $(( $# > 0 ? 1 : 0 ))
only=("$@")

scripts/deps.sh screenshot
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --parallel

source scripts/lib/xsession.sh
work=$(mktemp -d)
app= bus=
trap '[ -z "$app" ] || kill "$app" 2>/dev/null; [ -z "$bus" ] || kill "$bus"; xsession_stop; rm -rf "$work"' EXIT
xsession_start "$work/x" || exit 1
# A session bus of its own: on the caller's, a copy of the program running
# there would take the start instead of opening the window on this display.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>/dev/null &
bus=$!
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# shot OUT [STEPS] [MORE] [TITLE]: starts the program, runs the shell
# function STEPS to work the window with the keyboard (the focus starts in
# Vin), takes the window (the one titled TITLE if given, one STEPS opened; and
# MORE pixels right of it and under it, where a tooltip may reach: N, or WxH
# for W right of it and H under it) and closes it. SCALE, if set, is the
# program's QT_SCALE_FACTOR.
shot() {
    local out=$1 steps=${2:-} more=${3:-0} title=${4:-}
    local more_w=${more%x*} more_h=${more#*x}
    if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $(basename "$out" .png) "* ]]; then
        return 0
    fi
    LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY= QT_SCALE_FACTOR=${SCALE:-1} \
        build/release/app/voltrane >/dev/null 2>&1 &
    app=$!
    local id
    id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Voltrane$' | head -n 1) || { echo "no window" >&2; exit 1; }
    sleep 0.5
    xdotool windowactivate --sync "$id"
    # The pointer out of the way, in the screen's far corner: a tooltip
    # that opens under it is taken for one the pointer left, and goes.
    xdotool mousemove 4000 4000
    [ -z "$steps" ] || "$steps"
    sleep 0.5
    if [ -n "$title" ]; then
        id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) ||
            { echo "no window $title" >&2; exit 1; }
    fi
    local frame
    frame=$(xwininfo -id "$id" -children | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    if [ "$more_w" -gt 0 ] || [ "$more_h" -gt 0 ]; then
        # A tooltip is a window of its own: the screen's pixels around the frame.
        local x y w h
        eval "$(xwininfo -id "$frame" | sed -n 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/x=\1/p;
            s/^ *Absolute upper-left Y: *\(-*[0-9]*\)/y=\1/p; s/^ *Width: *\([0-9]*\)/w=\1/p;
            s/^ *Height: *\([0-9]*\)/h=\1/p')"
        import -window root -crop "$((w + more_w))x$((h + more_h))+${x}+${y}" +repage "$out"
    else
        import -window "$frame" "$out"
    fi
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=
    echo "wrote $out"
}

keys() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }
tabs() { local n; for n in $(seq "$1"); do keys "${2:-Tab}"; done; }

# LIR 2,5 and f 7,5, then Calculate: L is 5333,333.
long_result() {
    tabs 3
    type_text '2,5'
    keys Tab
    type_text '7,5'
    keys Tab Tab Return
}

# The toroid with I of 10^17 A: B has 21 characters, cut with «…». Then Vin
# retyped without calculating: the converter's results are stale.
cut_and_stale() {
    tabs 17
    type_text '100000000000000000'
    keys shift+Tab Return
    tabs 16 shift+Tab
    type_text '36'
}

# Vout 30, then Calculate: the output above the input warns on D and L.
warned() {
    keys Tab
    type_text '30'
    tabs 5
    keys Return
}

# Tab to B as the window opens: its warning and H beside it, right of the
# field (past the window's edge: the shot takes room right of it).
focus_notes() {
    tabs 18
    sleep 1
}

# Tab to the carry-over button (after every stop of both groups and the
# picker's button), Space.
carry_over() {
    tabs 22
    keys space
}

# The carry-over, then back to the picker's button, Space: the picker opens
# with its first ring selected and drawn.
picker() {
    carry_over
    keys shift+Tab space
    sleep 1
}

shot "$dir/screenshot.png"
shot "$dir/screenshot-long-result.png" long_result
shot "$dir/screenshot-cut-stale.png" cut_and_stale
shot "$dir/screenshot-warned.png" warned
shot "$dir/screenshot-focus-notes.png" focus_notes 240x70
shot "$dir/screenshot-carry-over.png" carry_over
shot "$dir/screenshot-picker.png" picker 0 'Подбор кольца'
# At 1,5× on a screen with room for the scaled windows.
xsession_stop
XSESSION_SCREEN=1920x1200x24 xsession_start "$work/x150" || exit 1
SCALE=1.5 shot "$dir/screenshot-picker-150.png" picker 0 'Подбор кольца'
