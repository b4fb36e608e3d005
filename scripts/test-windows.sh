#!/usr/bin/env bash
# Builds the Windows executables from Debian with MinGW-w64 and tests them:
#  - both presets, windows-x86_64 and windows-i686;
#  - every .exe of both imports only DLLs that Windows itself has (the C++
#    runtime, libgcc and winpthread linked in), and voltrane.exe only
#    kernel32, user32, gdi32 and the C runtime;
#  - both voltrane.exe declare Windows 6.0 as their subsystem version;
#  - under Wine on a private Xvfb with openbox, x86_64 only (32-bit code cannot
#    run on these machines): the core's and the form layer's GoogleTest suites,
#    the Win32 test driver working the real voltrane.exe (in the standard
#    colour scheme at 96 dpi, then in a high-contrast one at 120 dpi, then
#    its result-field tests in the standard scheme at 144 dpi), and the
#    installer (tests/win32/msi_test.sh; both MSIs are built and read).
# Each part runs once, and fails the run when it fails. Prints how long each
# part took, and in its last line the parts that passed and failed, the
# window manager's checks that passed, failed or could not be checked under
# Wine (counted apart, never as passes) and the process creations that Wine
# failed and the driver tried again. Exit code 0 when all of it passed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh windows
scripts/deps.sh check windows

source scripts/lib/xsession.sh
source scripts/lib/wine.sh

jobs=$(nproc)
presets=(windows-x86_64 windows-i686)
build64=build/windows-x86_64
session=$PWD/$build64/wine   # Xvfb, the Wine prefix and every program's output
wine_limit=${WINE_TIMEOUT:-120}  # seconds, for each program run under Wine
# The driver starts a fresh copy of the program for each of its ~100 cases.
driver_limit=${WINE_DRIVER_TIMEOUT:-$((wine_limit * 2))}

# DLLs that come with Windows. An import of anything else (libstdc++-6.dll,
# libgcc_s_*.dll, libwinpthread-1.dll, ...) would not be found on a bare system.
system_dlls=" advapi32 bcrypt comctl32 comdlg32 crypt32 dwmapi gdi32 gdiplus imm32 kernel32 msimg32
              msvcrt ntdll ole32 oleaut32 psapi shcore shell32 shlwapi user32 userenv uxtheme version
              windowscodecs winmm ws2_32 "
# One blank between names, so that every name, the last of a line too, is
# matched as " name ".
system_dlls=" $(echo $system_dlls) "

now() { date +%s%N; }
since() { printf '%d.%01d s' $(( ($(now) - $1) / 1000000000 )) $(( ($(now) - $1) / 100000000 % 10 )); }
step() { printf -- '-- %s\n' "$*"; }

failures=()
fail() { echo "FAIL: $*"; failures+=("$1"); }

cleanup() {
    wine_stop
    xsession_stop
}
trap cleanup EXIT

started=$(now)
rm -rf "$session"
# The logs go there before any build has made it (a fresh clone).
mkdir -p build

# ---- Builds
for preset in "${presets[@]}"; do
    t=$(now)
    # Quiet when it works; the whole output when it does not.
    log=build/$preset.log
    if ! { cmake --preset "$preset" && cmake --build --preset "$preset" --parallel "$jobs"; } >"$log" 2>&1; then
        cat "$log"
        echo "the $preset build failed" >&2
        exit 1
    fi
    step "$preset built in $(since "$t")"
done

# ---- Installers: each preset's MSI (tests/win32/msi_test.sh checks them)
for preset in "${presets[@]}"; do
    t=$(now)
    log=build/$preset-msi.log
    if ! cmake --build --preset "$preset" --target msi >"$log" 2>&1; then
        cat "$log"
        fail "the $preset installer was not built"
        continue
    fi
    step "$preset installer built in $(since "$t")"
done

# voltrane.exe itself imports no more than a second copy needs to decide:
# kernel32 and user32, gdi32 for the window, and the C runtime. comctl32,
# shell32 and ole32 are loaded at their first call (ui/win32/delayload/);
# one of them back in the import table would slow every start.
program_dlls=" kernel32 user32 gdi32 msvcrt "

# ---- Imports
# imports_only EXE ALLOWED: every DLL in EXE's import table is one of ALLOWED
# (names between blanks), or one of the C runtime's api-ms-win-crt-* sets.
imports_only() {
    local objdump=$1 exe=$2 allowed=$3 dll bad=()
    for dll in $("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
        dll=$(tr '[:upper:]' '[:lower:]' <<<"${dll%.[dD][lL][lL]}")
        [[ "$allowed" == *" $dll "* || "$dll" == api-ms-win-crt-* ]] || bad+=("$dll.dll")
    done
    [ ${#bad[@]} -eq 0 ] || { fail "$exe imports ${bad[*]}"; return 1; }
}

for preset in "${presets[@]}"; do
    objdump=${preset#windows-}-w64-mingw32-objdump
    # The programs the build makes (not, say, those of a Wine prefix that an
    # earlier run left in the build folder).
    exes=()
    for exe in app/voltrane.exe tests/win32/voltrane_driver.exe tests/calc_tests.exe tests/form_tests.exe; do
        if [ -f "build/$preset/$exe" ]; then
            exes+=("build/$preset/$exe")
        else
            fail "$preset: $exe was not built"
        fi
    done
    for exe in "${exes[@]}"; do
        if [[ "$exe" == */app/voltrane.exe ]]; then
            if imports_only "$objdump" "$exe" "$program_dlls"; then
                printf '   %-45s %9d bytes, imports only%s\n' "${exe#build/}" "$(stat -c %s "$exe")" \
                    "$(sed 's/ \([a-z0-9]*\)/ \1,/g; s/,$//' <<<"${program_dlls% }")"
            fi
        elif imports_only "$objdump" "$exe" "$system_dlls"; then
            printf '   %-45s %9d bytes, imports only system DLLs\n' "${exe#build/}" "$(stat -c %s "$exe")"
        fi
    done
done

# ---- Subsystem version
# The program imports functions of Windows Vista (GetLocaleInfoEx,
# GetTickCount64), so it declares that version, not the older one MinGW's
# linker writes by default.
for preset in "${presets[@]}"; do
    objdump=${preset#windows-}-w64-mingw32-objdump
    exe=build/$preset/app/voltrane.exe
    [ -f "$exe" ] || continue
    versions=$("$objdump" -p "$exe" | awk '/^Major(Subsystem|OSystem)Version|^Minor(Subsystem|OSystem)Version/ {printf "%s=%s ", $1, $2}')
    if [ "$versions" = "MajorOSystemVersion=6 MinorOSystemVersion=0 MajorSubsystemVersion=6 MinorSubsystemVersion=0 " ]; then
        printf '   %-45s declares Windows 6.0\n' "${exe#build/}"
    else
        fail "$exe declares $versions"
    fi
done

# ---- Under Wine
# Each runner is one function: it runs its programs with wine_run, prints a
# summary and returns non-zero on failure.
# A GoogleTest suite under Wine: its summary, or all its output on failure.
run_gtest_suite() {
    local name=$1 out=$session/$1.txt rc=0
    wine_run "$wine_limit" "$out" "$build64/tests/$name.exe" --gtest_brief=1 || rc=$?
    if [ $rc -ne 0 ]; then
        cat "$out"
        [ $rc -eq 124 ] && echo "(stopped after ${wine_limit} s)"
        return 1
    fi
    grep -E '^\[ *(=+|PASSED|FAILED|SKIPPED) *\]' "$out" | sed 's/^/   /'
}
run_core_suite() { run_gtest_suite calc_tests; }
run_form_suite() { run_gtest_suite form_tests; }

# The real voltrane.exe driven from outside (tests/win32/driver.cpp, a
# GoogleTest suite), in the Russian locale of the whole Wine part: the comma
# is the decimal separator. Its summary, or all of its failures' output.
run_driver() {
    local out=$1 rc=0
    shift
    local exe=$PWD/$build64/app/voltrane.exe
    wine_run "$driver_limit" "$out" "$build64/tests/win32/voltrane_driver.exe" --gtest_brief=1 "$@" "Z:${exe//\//\\}" || rc=$?
    if [ $rc -ne 0 ]; then
        cat "$out"
        [ $rc -eq 124 ] && echo "(stopped after ${driver_limit} s)"
        return 1
    fi
    grep -E '^\[ *(=+|PASSED|FAILED|SKIPPED) *\]' "$out" | sed 's/^/   /'
}
# In the session's standard scheme at 96 dpi.
run_win32_driver() { run_driver "$session/driver.txt"; }
# Again in a high-contrast scheme (white text on black) at 120 dpi (125 %), a
# new session for them; the standard ones are put back afterwards. Windows
# draws a program that declares no support of Windows 8 or later (our
# manifest) without visual styles in a high-contrast scheme, in the scheme's
# colours: so does Wine with its theme off, which the run sets too.
run_win32_driver_high_contrast() {
    local rc=0
    wine_user_setting 'Control Panel\Colors' WindowText REG_SZ '255 255 255'
    wine_user_setting 'Control Panel\Colors' Window REG_SZ '0 0 0'
    wine_user_setting 'Control Panel\Desktop' LogPixels REG_DWORD 120
    wine_user_setting 'Software\Microsoft\Windows\CurrentVersion\ThemeManager' ThemeActive REG_SZ 0
    wine_restart
    # The driver checks that the session has them.
    (
        export VOLTRANE_DRIVER_WINDOW_COLOUR='0 0 0' VOLTRANE_DRIVER_DPI=120 VOLTRANE_DRIVER_VISUAL_STYLES=off
        run_driver "$session/driver-high-contrast.txt"
    ) || rc=$?
    wine_user_setting 'Control Panel\Colors' WindowText REG_SZ '0 0 0'
    wine_user_setting 'Control Panel\Colors' Window REG_SZ '255 255 255'
    wine_user_setting 'Control Panel\Desktop' LogPixels REG_DWORD 96
    wine_user_setting 'Software\Microsoft\Windows\CurrentVersion\ThemeManager' ThemeActive REG_SZ 1
    wine_restart
    return $rc
}
# The result fields' tests again at 144 dpi (150 %), in the standard scheme,
# a new session for it: the fitted, focused and warned results, their marks
# and tooltips at the density where a text's rounding differs most from the
# design's. The rest of the driver has nothing that density changes.
run_win32_driver_144() {
    local rc=0
    wine_user_setting 'Control Panel\Desktop' LogPixels REG_DWORD 144
    wine_restart
    (
        export VOLTRANE_DRIVER_DPI=144
        run_driver "$session/driver-144.txt" \
            --gtest_filter='Results/*:*Result*:*Warn*:*Stale*:*Tooltip*:*ClientArea*'
    ) || rc=$?
    wine_user_setting 'Control Panel\Desktop' LogPixels REG_DWORD 96
    wine_restart
    return $rc
}
# What the window manager shows of a second start, seen from outside Wine:
# a foreign window of another process (xlogo) covers ours and is active;
# then a second start must leave X's active window ours (_NET_ACTIVE_WINDOW:
# the main window, or the About window or error box open over it), the main
# window above the foreign one in X's stacking (and the open About window or
# error box above the main window), and a digit typed right after in our
# focused field. Under Wine 8.0 a Win32 program's own SetForegroundWindow
# changes only Wine's foreground window: it sends the window manager no
# _NET_ACTIVE_WINDOW request. A check whose activation fails while no such
# request for our windows reached the root window is "not checked: known
# limit of Wine", counted apart from the passes; what Wine does show of it
# is still checked, or the check fails: Wine's own foreground must be the
# window that should be active, and a digit typed once X has given that
# window the focus must land in our field.
wm_rows=(main minimized about error-box)
wm_passed=0 wm_not_checked=0 wm_failed=0

# hex X window id (as xprop tells them) from xdotool's decimal one
wm_hex() { printf '0x%x' "$1"; }

wm_stacking_index() {  # WINDOW: its place in _NET_CLIENT_LIST_STACKING, bottom first; -1 if absent
    xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^.*# //; s/,//g' | tr ' ' '\n' \
        | awk -v w="$(wm_hex "$1")" '$1 == w { print NR; found = 1 } END { if (!found) print -1 }'
}

wm_active() {  # the active X window, decimal
    printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')"
}

wm_check_row() {
    local row=$1 dir=$session/wm/$1 exe=$PWD/$build64/app/voltrane.exe driver=$build64/tests/win32/voltrane_driver.exe
    local pid main dialog="" foreign foreign_pid spy_pid rc=0 result active ok
    mkdir -p "$dir"
    wine "$exe" >"$dir/first.txt" 2>&1 </dev/null &
    pid=$!
    main=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^Voltrane$' 2>/dev/null | head -n 1) || true
    if [ -z "$main" ]; then
        echo "   $row: the program's window did not appear"
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
        return 1
    fi
    sleep 0.5  # the start's own activation settled
    case $row in
        about|error-box) wine "$driver" --open "$row" >"$dir/open.txt" 2>&1 </dev/null || rc=1 ;;
    esac
    if [ "$row" != main ] && [ "$row" != minimized ]; then
        dialog=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$main" | head -n 1) || true
    fi
    # The foreign window covers ours by 40 px on every side.
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$main" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    xlogo -geometry "$((WIDTH + 80))x$((HEIGHT + 80))+$((X > 40 ? X - 40 : 0))+$((Y > 40 ? Y - 40 : 0))" \
        >"$dir/xlogo.txt" 2>&1 &
    foreign_pid=$!
    foreign=$(timeout 10 xdotool search --sync --onlyvisible --pid "$foreign_pid" --class xlogo 2>/dev/null | head -n 1) || true
    [ "$row" = minimized ] && xdotool windowminimize --sync "$main"
    [ -n "$foreign" ] && xdotool windowactivate --sync "$foreign" 2>/dev/null && sleep 0.5
    if [ -z "$foreign" ] || [ "$(wm_active)" != "$foreign" ] || [ "$rc" -ne 0 ]; then
        echo "   $row: could not set up (foreign window ${foreign:-missing}, active $(wm_active))"
        kill "$pid" "$foreign_pid" 2>/dev/null; wait "$pid" "$foreign_pid" 2>/dev/null
        return 1
    fi

    # Every activation request that reaches the window manager.
    xev -root -event substructure >"$dir/requests.txt" 2>&1 &
    spy_pid=$!
    sleep 0.2
    local second=0
    wine "$exe" >"$dir/second.txt" 2>&1 </dev/null || second=$?

    local want_active=${dialog:-$main}
    for _ in $(seq 50); do
        [ "$(wm_active)" = "$want_active" ] && break
        sleep 0.1
    done
    active=$(wm_active)
    local typed="" foreground want_foreground=main
    [ -z "$dialog" ] || want_foreground=dialog
    if [ -z "$dialog" ]; then
        xdotool type --delay 50 7
        sleep 0.3
        typed=$(wine "$driver" --tell focused-text 2>/dev/null </dev/null | tr -d '\r') || true
    fi
    foreground=$(wine "$driver" --tell foreground 2>"$dir/tell.txt" </dev/null | tr -d '\r') || true
    kill "$spy_pid" 2>/dev/null; wait "$spy_pid" 2>/dev/null
    local requested=no ours
    for ours in "$main" $dialog; do
        grep -A1 "synthetic YES, window $(wm_hex "$ours")," "$dir/requests.txt" | grep -q _NET_ACTIVE_WINDOW \
            && requested=yes
    done
    # Whether an activation that failed is Wine's limit: no request sent,
    # and Wine's own foreground the window that should be active (what
    # Wine shows of it). Anything else that fails is ours.
    local wine_limit=no
    [ "$requested" = no ] && [ "$foreground" = "$want_foreground" ] && wine_limit=yes
    activation_verdict() {
        if [ "$1" = yes ]; then echo pass
        elif [ $wine_limit = yes ]; then
            echo "not checked: known limit of Wine (no _NET_ACTIVE_WINDOW request sent; Wine's foreground is ours, the $foreground)"
        else echo "FAIL (Wine's foreground: ${foreground:-?}, want the $want_foreground; request sent: $requested)"; fi
    }
    result=()
    [ "$second" -eq 0 ] && result+=("second start exits 0: pass") || result+=("second start exits 0: FAIL ($second)")
    [ "$active" = "$want_active" ] && ok=yes || ok=no
    result+=("_NET_ACTIVE_WINDOW ours: $(activation_verdict $ok)")
    local main_at foreign_at dialog_at
    main_at=$(wm_stacking_index "$main")
    foreign_at=$(wm_stacking_index "$foreign")
    [ -n "$dialog" ] && dialog_at=$(wm_stacking_index "$dialog")
    if [ "$main_at" -gt "$foreign_at" ]; then
        result+=("main above the foreign window: pass")
    elif [ -n "$dialog" ] && [ "$dialog_at" -gt "$foreign_at" ] && [ "$foreground" = dialog ]; then
        # Wine 8.0 restacks an X window only when it is the top visible
        # window of Wine's own stacking, and a window's About window or
        # error box always lies above it there: the main window's raise
        # stays Wine's own. What Wine shows: the About window or error box
        # raised above the foreign window, and Wine's foreground.
        result+=("main above the foreign window: not checked: known limit of Wine (the $row raised above the foreign window, main left at $main_at, foreign $foreign_at)")
    else
        result+=("main above the foreign window: FAIL (stacking $main_at, foreign $foreign_at)")
    fi
    if [ -n "$dialog" ]; then
        [ "$dialog_at" -gt "$main_at" ] && result+=("$row above main: pass") \
            || result+=("$row above main: FAIL (stacking $dialog_at, main $main_at)")
    elif [ "$typed" = 7 ]; then
        result+=("a typed 7 in our field: pass")
    elif [ "$active" != "$want_active" ] && [ $wine_limit = yes ]; then
        # The 7 went to the window X had active. What Wine shows: once X
        # gives our window the focus, as the window manager would have on
        # Wine's request, a 7 typed lands in our focused field, its whole
        # text replaced.
        local by_hand=""
        timeout 10 xdotool windowactivate --sync "$main" 2>/dev/null && sleep 0.3 && xdotool type --delay 50 7 && sleep 0.3 &&
            by_hand=$(wine "$driver" --tell focused-text 2>/dev/null </dev/null | tr -d '\r') || true
        if [ "$by_hand" = 7 ]; then
            result+=("a typed 7 in our field: not checked: known limit of Wine (the key went to the window X had active, our field held «$typed»; with X's focus given to ours, a 7 typed lands: «7»)")
        else
            result+=("a typed 7 in our field: FAIL (our field held «$typed»; with X's focus given to ours, «$by_hand» after a 7)")
        fi
    else
        result+=("a typed 7 in our field: FAIL (the field holds «$typed»)")
    fi
    local line
    for line in "${result[@]}"; do
        case $line in
            *": FAIL"*) wm_failed=$((wm_failed + 1)) ;;
            *": not checked: "*) wm_not_checked=$((wm_not_checked + 1)) ;;
            *) wm_passed=$((wm_passed + 1)) ;;
        esac
    done
    printf '   %s:\n' "$row"
    printf '     %s\n' "${result[@]}"
    kill "$pid" "$foreign_pid" 2>/dev/null || true
    wait "$pid" "$foreign_pid" 2>/dev/null || true
    ! printf '%s\n' "${result[@]}" | grep -q ': FAIL'
}

run_window_manager_checks() {
    local row rc=0
    for tool in xdotool xlogo xev; do
        command -v "$tool" >/dev/null || { echo "   $tool is not installed"; return 1; }
    done
    for row in "${wm_rows[@]}"; do
        wm_check_row "$row" || rc=1
    done
    return $rc
}
# Both installers; the x86_64 one installed, upgraded and removed under Wine
# in a fresh prefix of its own, on this session's display.
run_installers() {
    local out=$session/msi.txt rc=0
    timeout 600 tests/win32/msi_test.sh "$build64" build/windows-i686 "$session/msi" >"$out" 2>&1 || rc=$?
    if [ $rc -ne 0 ]; then
        cat "$out"
        return 1
    fi
    tail -n 1 "$out"
}
wine_runners=(run_core_suite run_form_suite run_win32_driver run_window_manager_checks run_win32_driver_high_contrast
              run_win32_driver_144
              run_installers)

mkdir -p "$session"
t=$(now)
# Room for the window at 144 dpi (1181 x 662 pixels of client area),
# whatever it opens over it, and the tooltips beside its fields on the
# right (a result's notes up to 600 px wide there), as a screen of that
# density has.
export XSESSION_SCREEN=1920x1200x24
xsession_start "$session/x"
# Every Wine process of the prefix in one locale, Russian as the program's
# users have it (the driver expects the comma): a process started in another
# locale rewrites the prefix's regional settings, which raced with the
# driver's programs while the prefix was still settling. The host need not
# have the locale, Wine reads its name; bash's complaint about it is silenced.
{ export LC_ALL=ru_RU.UTF-8; } 2>/dev/null
wine_setup "$session/prefix"
step "Wine prefix created in $(since "$t")"
# Each part once: a part that fails fails the run. The one thing tried again
# is a process Wine failed to create at all (CreateProcess failing before
# the program ran, seen now and then under Wine): the driver, which starts
# the programs of its tests and of the installer's test, tries such a start
# again and says so with the error code; those lines are counted below.
parts_passed=0 parts_failed=0
for runner in "${wine_runners[@]}"; do
    t=$(now)
    if "$runner"; then
        step "$runner passed in $(since "$t")"
        parts_passed=$((parts_passed + 1))
    else
        fail "$runner (see $session)"
        parts_failed=$((parts_failed + 1))
    fi
done

retries=$(grep -rs --include='*.txt' '^CreateProcess failed with' "$session" || true)
[ -z "$retries" ] || sed "s|^$session/|   process creation retried: |" <<<"$retries"

step "Windows part done in $(since "$started"): parts under Wine $parts_passed passed, $parts_failed failed;" \
    "window-manager checks $wm_passed passed, $wm_not_checked not checked (known limit of Wine), $wm_failed failed;" \
    "$(grep -c . <<<"$retries" || true) process creations retried"
if [ ${#failures[@]} -gt 0 ]; then
    printf 'failed: %s\n' "${failures[@]}" >&2
    exit 1
fi
