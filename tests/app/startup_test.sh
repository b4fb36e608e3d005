#!/usr/bin/env bash
# What the program does around its start, seen from outside: no display to
# open, a platform that needs none, and the launcher's startup notification
# on X11, also for a copy the session bus starts. Usage: startup_test.sh
# PROGRAM STARTUP_LISTENER   (VOLTRANE_APP_ID, VOLTRANE_TITLE: as configured)
set -euo pipefail
program=$1
listener=$2
source "$(dirname "$0")/xsession.sh"
command -v gdbus >/dev/null || { echo "SKIP: gdbus is not installed"; exit 77; }
: "${VOLTRANE_APP_ID:?the application id}" "${VOLTRANE_TITLE:?the configured title}"

# --- no display to open: the toolkit says so and the start fails; the name
# it took went with it, so the next start is a first copy
free_display=$(( ${DISPLAY#:} + 50 ))
while [ -e "/tmp/.X11-unix/X$free_display" ]; do free_display=$((free_display + 1)); done
rc=0
DISPLAY=":$free_display" timeout 20 "$program" >"$work/nodisplay.out" 2>&1 || rc=$?
[ $rc -ne 0 ] && [ $rc -ne 124 ] || fail "no display: exit code $rc"
grep -qi 'display' "$work/nodisplay.out" || fail "no display: nothing said of it: $(cat "$work/nodisplay.out")"
"$program" >>"$work/app.log" 2>&1 &
first=$!
pids+=($first)
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window after a start that found no display"
kill "$first"
wait "$first" 2>/dev/null || true
echo "ok: no display: the toolkit's word, exit $rc, nothing held"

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

# --- startup notification: completed for the first copy's own start (by Qt,
# at its first window) and for a second copy that handed over
"$listener" >"$work/startup.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q '^ready$' "$work/startup.log" || fail "the listener did not start"
DESKTOP_STARTUP_ID=first-copy_TIME100 "$program" >>"$work/app.log" 2>&1 &
first=$!
pids+=($first)
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window"
wait_for 5 grep -qxF 'remove: ID=first-copy_TIME100' "$work/startup.log" ||
    fail "the first copy's start was not completed: $(cat "$work/startup.log")"
echo "ok: the first copy completes its own start"

rc=0
DESKTOP_STARTUP_ID='second "copy"_TIME200' timeout 30 "$program" >>"$work/app.log" 2>&1 || rc=$?
[ $rc -eq 0 ] || fail "the second copy exited with $rc"
# (quoted, as the protocol has a value with blanks or quotes)
wait_for 5 grep -qxF 'remove: ID="second \"copy\"_TIME200"' "$work/startup.log" ||
    fail "the second copy's start was not completed: $(cat "$work/startup.log")"
echo "ok: the first copy completes a second copy's start"
kill "$first"
wait "$first" 2>/dev/null || true

# --- a copy the session bus starts (the desktop entry's D-Bus activation)
# takes its start's id from Activate's platform data
mkdir -p "$work/services"
printf '[D-BUS Service]\nName=%s\nExec=%s\n' "$VOLTRANE_APP_ID" "$program" >"$work/services/$VOLTRANE_APP_ID.service"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <servicedir>$work/services</servicedir>
</busconfig>
CONF
new_bus --config-file="$work/bus.conf"
rc=0
timeout 30 gdbus call --session --dest "$VOLTRANE_APP_ID" --object-path "/${VOLTRANE_APP_ID//.//}" \
    --method org.freedesktop.Application.Activate "{'desktop-startup-id': <'bus-started_TIME300'>}" \
    >"$work/activate.out" 2>&1 || rc=$?
[ $rc -eq 0 ] || fail "Activate through the bus failed: $(cat "$work/activate.out")"
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "the bus-started copy shows no window"
wait_for 5 grep -qxF 'remove: ID=bus-started_TIME300' "$work/startup.log" ||
    fail "the bus-started copy did not complete its start: $(cat "$work/startup.log")"
started_by_bus=$(name_owner_pid)
[ -n "$started_by_bus" ] && pids+=("$started_by_bus")
echo "ok: a copy started by the bus completes the start Activate names"
