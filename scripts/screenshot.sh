#!/usr/bin/env bash
# Takes the README's screenshot: the real window under Xvfb and openbox, with
# its frame, in a Russian locale. Usage: scripts/screenshot.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshot.png}")

scripts/deps.sh screenshot
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --parallel

source scripts/lib/xsession.sh
work=$(mktemp -d)
app=
trap '[ -z "$app" ] || kill "$app" 2>/dev/null; xsession_stop; rm -rf "$work"' EXIT
xsession_start "$work/x" || exit 1
LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY= build/release/app/voltrane >/dev/null 2>&1 &
app=$!
id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Voltrane$' | head -n 1) || { echo "no window" >&2; exit 1; }
sleep 0.5
frame=$(xwininfo -id "$id" -children | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
import -window "$frame" "$out"
echo "wrote $out"
