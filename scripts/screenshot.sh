#!/usr/bin/env bash
# Takes the README's screenshot: the real window under Xvfb and openbox, with
# its frame, in a Russian locale. Usage: scripts/screenshot.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshot.png}")

scripts/deps.sh screenshot
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --parallel

source tests/app/xsession.sh
LC_ALL=ru_RU.UTF-8 build/release/app/voltrane >/dev/null 2>&1 &
pids+=($!)
id=$(wait_window Voltrane 20) || fail "no window"
sleep 0.5
frame=$(xwininfo -id "$id" -children | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
import -window "$frame" "$out"
echo "wrote $out"
