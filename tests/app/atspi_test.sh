#!/usr/bin/env bash
# The real program as assistive technology sees it: a private X server and
# D-Bus session with the AT-SPI bus, the program with accessibility on, and
# atspi_check.py walking its tree. Usage: atspi_test.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || [ -x "$tool" ] || { echo "SKIP: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
source "$here/xsession.sh"

inner() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
    local launcher=$!
    sleep 0.5
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 LC_ALL=ru_RU.UTF-8 "$program" >"$work/app.log" 2>&1 &
    local app=$!
    local rc=0
    timeout 60 /usr/bin/python3 ${CHECK:-"$here/atspi_check.py"} Voltrane || rc=$?
    kill "$app" "$launcher" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    return $rc
}
export -f inner
export program here work
dbus-run-session -- bash -c inner
