#!/usr/bin/env bash
# Start-up benchmark: how fast the window appears with its results, how fast
# a second start hands over, how much memory the program holds — side by side
# with reference programs, interleaved, on a private Xvfb display with openbox.
# Then the picker «Подбор кольца» and the About window, each opened by a
# click on its button in a fresh copy's painted window: from the click
# until the window it opens is mapped and first painted.
# Usage: bench/run.sh [ROUNDS [start|click]]   (default 15 rounds, after one
#   warm-up round, of both parts; `start` or `click` measures only that part)
# VOLTRANE_BASELINE=/path/to/voltrane: another build's start, hand-over and
# its two windows after their clicks, measured in the same rounds (say the
# last release's, to compare a change with).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
part=${2:-all}
case "$part" in all | start | click) ;; *) echo "usage: $0 [ROUNDS [start|click]]" >&2; exit 2 ;; esac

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
if [ -n "$baseline" ]; then
    names+=(baseline)
    commands+=("$baseline")
fi
data="$work/data"
mkdir -p "$data"

[ "$part" = click ] || echo "Measuring ${#names[@]} programs, $rounds rounds after a warm-up (interleaved)..." >&2
for round in $(seq 0 "$rounds"); do
    [ "$part" = click ] && break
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

# The windows a click opens: the middles of their buttons in the main
# window's client area, from form/mainformtable.h (BtnAbout at 634, 391,
# 145 × 33; BtnPickRing at 10, 235, 94 × 31 in GrBoxInductorCalc at 471, 8).
clicks=(about picker)
declare -A click_at=([about]="706 407" [picker]="528 258")
programs=(voltrane)
[ -z "$baseline" ] || programs+=(baseline)
declare -A program_path=([voltrane]=build/release/app/voltrane [baseline]="$baseline")
if [ "$part" != start ]; then
    echo "Opening the About window and the picker by their buttons, $rounds rounds after a warm-up (interleaved)..." >&2
    for round in $(seq 0 "$rounds"); do
        for program in "${programs[@]}"; do
            for window in "${clicks[@]}"; do
                # shellcheck disable=SC2086 # the two coordinates
                result=$($measure click ${click_at[$window]} "${program_path[$program]}") ||
                    { echo "$program $window failed" >&2; continue; }
                [ "$round" -gt 0 ] && echo "$result" >>"$data/$program-$window.click"
            done
        done
    done
fi

# The report reads and writes its numbers with the decimal point, whatever
# locale the programs were measured in.
export LC_ALL=C

# min median max of column $2 of file $1
stats() { cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.1f %.1f %.1f\n", v[1], m, v[NR]}'; }
median() { stats "$1" "$2" | cut -d' ' -f2; }

if [ "$part" != start ]; then
    echo
    echo "Click to window (ms), to its first paint, to its last paint (none after for 150 ms); min / median / max over $rounds rounds"
    printf '%-16s %-22s %-22s %-22s %s\n' window "mapped" "first paint" "last paint" "medians / About window"
    for program in "${programs[@]}"; do
        ref="$data/$program-about.click"
        for window in "${clicks[@]}"; do
            f="$data/$program-$window.click"
            [ -s "$f" ] || { printf '%-16s (no data)\n' "$program $window"; continue; }
            read -r a b c < <(stats "$f" 1)
            read -r d e g < <(stats "$f" 2)
            read -r h k l < <(stats "$f" 3)
            ratio=""
            [ -s "$ref" ] && ratio=$(awk -v m="$b" -v p="$e" -v q="$k" -v M="$(median "$ref" 1)" \
                -v P="$(median "$ref" 2)" -v Q="$(median "$ref" 3)" \
                'BEGIN {printf "map %.2f, paint %.2f, last %.2f", m/M, p/P, q/Q}')
            printf '%-16s %-22s %-22s %-22s %s\n' "$program $window" "$a / $b / $c" "$d / $e / $g" "$h / $k / $l" \
                "$ratio"
        done
    done
    [ "$part" = click ] && exit 0
fi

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
