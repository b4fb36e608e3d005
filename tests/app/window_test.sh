#!/usr/bin/env bash
# Starts the real program under a real window manager and checks its window
# as the user gets it: the title, the client size, no maximize function, no
# error box whatever the locale's separator, and a clean exit on close. The
# title is pinned here as users know it, «Voltrane»; the other tests read the
# configured one. Usage: window_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/xsession.sh"

check_locale() {
    local locale=$1
    LC_ALL="$locale" "$program" >"$work/app.log" 2>&1 &
    local pid=$!

    local id
    id=$(wait_window Voltrane 20) || fail "[$locale] no window titled Voltrane"
    sleep 0.5  # an error box, were there one, would be up by now
    local count
    count=$(windows_titled Voltrane | wc -l)
    [ "$count" -eq 1 ] || fail "[$locale] $count windows titled Voltrane (an error box?)"

    local info
    info=$(xwininfo -id "$id")
    grep -q 'Width: 787' <<<"$info" || fail "[$locale] client width is not 787"
    grep -q 'Height: 436' <<<"$info" || fail "[$locale] client height is not 436"
    # Motif hints: functions (2nd field) without maximize (0x10).
    local functions
    functions=$(xprop -id "$id" _MOTIF_WM_HINTS | sed -E 's/.*= *[^,]+, *([^,]+),.*/\1/')
    (( (functions & 0x10) == 0 )) || fail "[$locale] the window can be maximized"

    timeout 10 xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4 || fail "[$locale] the window was not activated"
    wait_gone "$pid" 10 || fail "[$locale] still running after its window was closed"
    wait "$pid" || fail "[$locale] exit code $?"
    echo "ok: $locale"
}

check_locale ru_RU.UTF-8
check_locale en_US.UTF-8
