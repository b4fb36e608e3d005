#!/usr/bin/env bash
# Start-up benchmark of the Windows program under Wine, side by side with the
# floors any Win32 program has there: on a private Xvfb display with openbox
# and in one Wine prefix, each program is started in turn (interleaved rounds
# after a warm-up) and timed by bench/measure.c from exec of `wine PROGRAM`
# until its window is mapped and first painted (X DAMAGE), against
# bench/win32floor.c (a bare window) and bench/win32controls.c (a window with
# as many standard controls of the same kinds as ours, and nothing else); a
# second start of Voltrane, with the
# first copy's window behind another, is timed from exec until it exits,
# against bench/win32exit.c (a program that ends at once) and
# bench/win32user32exit.c (one that loads user32, calls FindWindowW and ends:
# a second copy needs user32 to find and raise the first). All are built by
# the same MinGW-w64 toolchain, statically. Then the About window and the
# picker «Подбор кольца», each opened by a click on its button in a fresh
# copy's painted window, timed from the click until the window it opens is
# mapped and first (and last) painted.
# Not part of CI.
#
# Usage: bench/run-windows.sh [ROUNDS] [NAME=PATH.exe ...]
#   ROUNDS: 12 when not given, after one warm-up round.
#   NAME=PATH.exe: other builds of voltrane.exe measured in the same rounds,
#   say an older one to compare with.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=12
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    rounds=$1
    shift
fi

scripts/deps.sh bench-windows

out=build/bench-windows
mkdir -p "$out"
{ cmake --preset windows-x86_64 && cmake --build --preset windows-x86_64 --target voltrane; } >"$out/build.log" 2>&1 \
    || { cat "$out/build.log"; exit 1; }
for floor in win32floor win32exit win32user32exit; do
    x86_64-w64-mingw32-gcc -O2 -mwindows -static "bench/$floor.c" -o "$out/$floor.exe"
done
# The controls' floor carries the same manifest as ours (common controls 6).
(cd bench && x86_64-w64-mingw32-windres win32controls.rc -O coff -o "../$out/win32controls.res.o")
x86_64-w64-mingw32-gcc -O2 -mwindows -static bench/win32controls.c "$out/win32controls.res.o" \
    -o "$out/win32controls.exe" -lcomctl32
cc -O2 bench/measure.c -o "$out/measure" -lX11 -lXdamage -lXfixes -lXtst
measure=$out/measure

names=(voltrane win32-floor win32-controls)
exes=("$PWD/build/windows-x86_64/app/voltrane.exe" "$PWD/$out/win32floor.exe" "$PWD/$out/win32controls.exe")
for extra in "$@"; do
    [[ "$extra" == *=* && -f "${extra#*=}" ]] || { echo "not NAME=PATH.exe: $extra" >&2; exit 2; }
    names+=("${extra%%=*}")
    exes+=("$(realpath "${extra#*=}")")
done
# The programs whose second start and windows after a click are timed:
# every build of Voltrane.
handover=("${names[0]}" "${names[@]:3}")
handover_exes=("${exes[0]}" "${exes[@]:3}")
# The windows a click opens: the middles of their buttons in the main
# window's client area, from form/mainformtable.h (BtnAbout at 634, 391,
# 145 × 33; BtnPickRing at 10, 235, 94 × 31 in GrBoxInductorCalc at 471, 8).
clicks=(about picker)
declare -A click_at=([about]="706 407" [picker]="528 258")

source scripts/lib/xsession.sh
source scripts/lib/wine.sh
work=$(mktemp -d)
trap 'wine_stop; xsession_stop; rm -rf "$work"' EXIT
xsession_start "$work/x" || exit 1
# The locale the program's users have (and the Windows tests use).
{ export LC_ALL=ru_RU.UTF-8; } 2>/dev/null
echo "Creating the Wine prefix..." >&2
wine_setup "$work/prefix" || exit 1

data="$work/data"
mkdir -p "$data"
echo "Measuring ${#names[@]} programs and the windows Voltrane opens, $rounds rounds after a warm-up (interleaved)..." >&2
for round in $(seq 0 "$rounds"); do
    for i in "${!names[@]}"; do
        result=$($measure launch wine "${exes[$i]}") || { echo "${names[$i]} failed" >&2; continue; }
        [ "$round" -gt 0 ] && echo "$result" >>"$data/${names[$i]}.launch"
    done
    for i in "${!handover[@]}"; do
        result=$($measure handover-exit wine "${handover_exes[$i]}") || { echo "${handover[$i]}: no hand-over" >&2; continue; }
        [ "$round" -gt 0 ] && echo "$result" >>"$data/${handover[$i]}.handover"
    done
    for floor in win32exit win32user32exit; do
        result=$($measure exit wine "$PWD/$out/$floor.exe") || { echo "$floor failed" >&2; continue; }
        [ "$round" -gt 0 ] && echo "$result" >>"$data/$floor.exit"
    done
    for i in "${!handover[@]}"; do
        for window in "${clicks[@]}"; do
            # shellcheck disable=SC2086 # the two coordinates
            result=$($measure click ${click_at[$window]} wine "${handover_exes[$i]}") ||
                { echo "${handover[$i]} $window failed" >&2; continue; }
            [ "$round" -gt 0 ] && echo "$result" >>"$data/${handover[$i]}-$window.click"
        done
    done
done

# The report reads and writes its numbers with the decimal point, whatever
# locale the programs were measured in.
export LC_ALL=C

# min median max of column $2 of file $1
stats() { cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.1f %.1f %.1f\n", v[1], m, v[NR]}'; }
median() { stats "$1" "$2" | cut -d' ' -f2; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }

echo
echo "Under Wine: start to window (ms), start to first paint (ms); min / median / max over $rounds rounds"
printf '%-14s %-22s %-22s %s\n' program mapped "first paint" "medians / bare window; / same controls"
floor=$data/win32-floor.launch
controls=$data/win32-controls.launch
for name in "${names[@]}"; do
    f="$data/$name.launch"
    [ -s "$f" ] && [ -s "$floor" ] && [ -s "$controls" ] || { printf '%-14s (no data)\n' "$name"; continue; }
    read -r a b c < <(stats "$f" 1)
    read -r d e g < <(stats "$f" 2)
    printf '%-14s %-22s %-22s %s\n' "$name" "$a / $b / $c" "$d / $e / $g" \
        "map $(ratio "$b" "$(median "$floor" 1)"), paint $(ratio "$e" "$(median "$floor" 2)"); map $(ratio "$b" "$(median "$controls" 1)"), paint $(ratio "$e" "$(median "$controls" 2)")"
done
echo
echo "Under Wine, second start (ms): min / median / max"
exit_floor=$data/win32exit.exit
user32_floor=$data/win32user32exit.exit
if [ -s "$exit_floor" ] && [ -s "$user32_floor" ]; then
    printf '%-38s %s\n' "win32-exit floor, exec to exit" "$(stats "$exit_floor" 1)"
    printf '%-38s %s\n' "user32-exit floor, exec to exit" "$(stats "$user32_floor" 1)"
    for name in "${handover[@]}"; do
        f="$data/$name.handover"
        [ -s "$f" ] || { printf '%-38s (no data)\n' "$name second copy"; continue; }
        printf '%-38s %s   (median / floors: exit %s, user32 %s)\n' "$name second copy, exec to exit" \
            "$(stats "$f" 1)" "$(ratio "$(median "$f" 1)" "$(median "$exit_floor" 1)")" \
            "$(ratio "$(median "$f" 1)" "$(median "$user32_floor" 1)")"
    done
else
    echo "(no data)"
fi
echo
echo "Under Wine: click to window (ms), to its first paint, to its last paint (none after for 150 ms); min / median / max"
printf '%-22s %-22s %-22s %-22s %s\n' window mapped "first paint" "last paint" "medians / About window"
for name in "${handover[@]}"; do
    ref="$data/$name-about.click"
    for window in "${clicks[@]}"; do
        f="$data/$name-$window.click"
        [ -s "$f" ] || { printf '%-22s (no data)\n' "$name $window"; continue; }
        read -r a b c < <(stats "$f" 1)
        read -r d e g < <(stats "$f" 2)
        read -r h k l < <(stats "$f" 3)
        versus=""
        [ -s "$ref" ] && versus="map $(ratio "$b" "$(median "$ref" 1)"), paint $(ratio "$e" "$(median "$ref" 2)"), last $(ratio "$k" "$(median "$ref" 3)")"
        printf '%-22s %-22s %-22s %-22s %s\n' "$name $window" "$a / $b / $c" "$d / $e / $g" "$h / $k / $l" "$versus"
    done
done
