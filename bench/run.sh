#!/usr/bin/env bash
# Start-up benchmark: how fast the window appears with its results, how fast
# a second start hands over, how much memory the program holds — side by side
# with reference programs, interleaved, on a private Xvfb display with openbox.
# Usage: bench/run.sh [ROUNDS]   (default 15, after one warm-up round)
# VOLTRANE_BASELINE=/path/to/voltrane: another build's hand-over, measured in
# the same rounds (say the last release's, to compare a change with).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}

bench/build.sh
measure=build/bench/measure

source scripts/lib/xsession.sh
work=$(mktemp -d)
bus=""
trap 'xsession_stop; [ -z "$bus" ] || kill "$bus"; rm -rf "$work"' EXIT
xsession_start "$work/x" || exit 1
# A session bus of its own, on which a second copy hands over.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>/dev/null &
bus=$!
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
baseline=${VOLTRANE_BASELINE:-}
export QT_QPA_PLATFORM=xcb HOME="$work/home" LC_ALL=ru_RU.UTF-8
unset WAYLAND_DISPLAY
mkdir -p "$HOME"

names=(voltrane qt-floor xlib-floor xcalc galculator speedcrunch)
commands=("build/release/app/voltrane" "build/bench/qtfloor" "build/bench/xfloor" "xcalc" "galculator" "speedcrunch")
data="$work/data"
mkdir -p "$data"

echo "Measuring ${#names[@]} programs, $rounds rounds after a warm-up (interleaved)..." >&2
for round in $(seq 0 "$rounds"); do
    for i in "${!names[@]}"; do
        result=$($measure launch ${commands[$i]}) || { echo "${names[$i]} failed" >&2; continue; }
        [ "$round" -gt 0 ] && echo "$result" >>"$data/${names[$i]}.launch"
    done
    handover=$($measure handover build/release/app/voltrane) || true
    baseline_handover=""
    [ -z "$baseline" ] || baseline_handover=$($measure handover "$baseline") || true
    qtexit=$($measure exit build/bench/qtexit) || true
    if [ "$round" -gt 0 ]; then
        [ -n "$handover" ] && echo "$handover" >>"$data/voltrane.handover"
        [ -n "$baseline_handover" ] && echo "$baseline_handover" >>"$data/baseline.handover"
        [ -n "$qtexit" ] && echo "$qtexit" >>"$data/qt-exit.exit"
    fi
done

# The report reads and writes its numbers with the decimal point, whatever
# locale the programs were measured in.
export LC_ALL=C

# min median max of column $2 of file $1
stats() { cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.1f %.1f %.1f\n", v[1], m, v[NR]}'; }
median() { stats "$1" "$2" | cut -d' ' -f2; }

ref_map=$(median "$data/qt-floor.launch" 1)
ref_paint=$(median "$data/qt-floor.launch" 2)
ref_rss=$(median "$data/qt-floor.launch" 3)
echo
echo "Start to window (ms), start to first paint (ms), peak resident memory (MiB); min / median / max over $rounds rounds"
printf '%-12s %-22s %-22s %-20s %s\n' program "mapped" "first paint" "peak RSS (MiB)" "medians / Qt floor"
for name in "${names[@]}"; do
    f="$data/$name.launch"
    [ -s "$f" ] || { printf '%-12s (no data)\n' "$name"; continue; }
    read -r a b c < <(stats "$f" 1)
    read -r d e g < <(stats "$f" 2)
    read -r h k l < <(stats "$f" 3)
    printf '%-12s %-22s %-22s %-20s %s\n' "$name" "$a / $b / $c" "$d / $e / $g" \
        "$(awk -v x="$h" -v y="$k" -v z="$l" 'BEGIN {printf "%.1f / %.1f / %.1f", x/1024, y/1024, z/1024}')" \
        "$(awk -v m="$b" -v p="$e" -v r="$k" -v M="$ref_map" -v P="$ref_paint" -v R="$ref_rss" \
            'BEGIN {printf "map %.2f, paint %.2f, RSS %.2f", m/M, p/P, r/R}')"
done
echo
echo "Hand-over (ms): min / median / max"
if [ -s "$data/voltrane.handover" ] && [ -s "$data/qt-exit.exit" ]; then
    ref_exit=$(median "$data/qt-exit.exit" 1)
    printf '%-34s %s\n' "qt-exit floor, exec to exit" "$(stats "$data/qt-exit.exit" 1)"
    printf '%-34s %s   (median / floor %.2f)\n' "voltrane second copy, exec to exit" "$(stats "$data/voltrane.handover" 1)" \
        "$(awk -v a="$(median "$data/voltrane.handover" 1)" -v b="$ref_exit" 'BEGIN {print a/b}')"
    printf '%-34s %s\n' "voltrane window active again" "$(stats "$data/voltrane.handover" 2)"
    if [ -s "$data/baseline.handover" ]; then
        printf '%-34s %s\n' "baseline second copy, exec to exit" "$(stats "$data/baseline.handover" 1)"
        printf '%-34s %s\n' "baseline window active again" "$(stats "$data/baseline.handover" 2)"
    fi
else
    echo "(no data)"
fi
