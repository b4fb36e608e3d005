#!/usr/bin/env bash
# The whole-program tests' harness (xsession.sh) when a case fails: a case
# that fails while its session bus's daemon is stopped ends by itself, with
# its own failure line, within 15 s, and leaves none of its processes behind.
# Each row is a case of its own, run as the tests run theirs:
#  - owner-on-stopped-bus: a copy owns the name, the daemon is stopped, the
#    case fails;
#  - stopped-daemon: the daemon is stopped and a copy started, which waits on
#    it, as instance_test.sh's row of that name does; the case fails
#    meanwhile;
#  - new-bus-over-stopped: a new bus replaces the stopped one (as the next
#    case does), then the case fails.
# 15 s is a bound on a hang (the cleanup needs at most 5 s), not a measure of
# speed. Usage: harness_test.sh PROGRAM   (VOLTRANE_APP_ID, VOLTRANE_TITLE: as
# configured)
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
: "${VOLTRANE_APP_ID:?the application id}" "${VOLTRANE_TITLE:?the configured title}"
for tool in Xvfb openbox xdotool xprop xwininfo dbus-daemon dbus-send; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# What each case runs once the harness has set up its X server and bus; it
# leaves the ids of every process it knows of in $record before it fails.
read -r -d '' common <<'CASE' || true
set -euo pipefail
source "$here/xsession.sh"
owned_by() { [ "$(name_owner_pid)" = "$1" ]; }
record_all() { echo "$bus_pid ${pids[*]} ${_xsession_pids[*]}" >"$record"; }
CASE
declare -A cases
cases[owner-on-stopped-bus]='
"$program" >/dev/null 2>&1 & copy=$!; pids+=($copy)
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window"
wait_for 10 owned_by "$copy" || fail "the copy does not own the name"
kill -STOP "$bus_pid"
record_all
fail "made to fail with a copy on the stopped bus"'
cases[stopped-daemon]='
kill -STOP "$bus_pid"
"$program" >/dev/null 2>&1 & copy=$!; pids+=($copy)
sleep 1  # the copy waits on the bus now
record_all
fail "made to fail while a copy waits on the stopped bus"'
cases[new-bus-over-stopped]='
"$program" >/dev/null 2>&1 & copy=$!; pids+=($copy)
wait_window "$VOLTRANE_TITLE" 20 >/dev/null || fail "no window"
kill -STOP "$bus_pid"
old_bus=$bus_pid
new_bus
[ "$bus_pid" != "$old_bus" ] || fail "no new bus"
record_all
echo "$old_bus" >>"$record"
fail "made to fail after a new bus replaced the stopped one"'

failed=0
for row in owner-on-stopped-bus stopped-daemon new-bus-over-stopped; do
    record=$scratch/$row.pids
    rc=0
    start=$SECONDS
    # A hard bound around the case: on a timeout its process group is
    # killed (stopped processes too, by SIGKILL).
    here=$here program=$program record=$record \
        timeout --kill-after=5 15 bash -c "$common"$'\n'"${cases[$row]}" >"$scratch/$row.out" 2>&1 || rc=$?
    took=$((SECONDS - start))
    left=()
    if [ -s "$record" ]; then
        for pid in $(cat "$record"); do
            if kill -0 "$pid" 2>/dev/null; then
                left+=("$pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-60))")
                kill -CONT "$pid" 2>/dev/null || true
                kill -KILL "$pid" 2>/dev/null || true
            fi
        done
    fi
    if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
        echo "FAIL: [$row] the failing case did not end within 15 s (stopped after ${took} s)"
        failed=1
    elif [ $rc -ne 1 ] || ! grep -q '^FAIL: made to fail' "$scratch/$row.out"; then
        echo "FAIL: [$row] the case ended with $rc, not with its own failure: $(cat "$scratch/$row.out")"
        failed=1
    elif [ ${#left[@]} -gt 0 ]; then
        echo "FAIL: [$row] the case left running: ${left[*]}"
        failed=1
    else
        echo "ok: [$row] the failing case ended by itself with its line in ${took} s: $(grep '^FAIL:' "$scratch/$row.out")"
    fi
done
exit $failed
