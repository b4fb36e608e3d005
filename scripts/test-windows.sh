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
# Prints how long each part took. Exit code 0 when all of it passed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh windows

source scripts/lib/xsession.sh
source scripts/lib/wine.sh

jobs=$(nproc)
presets=(windows-x86_64 windows-i686)
build64=build/windows-x86_64
session=$PWD/$build64/wine   # Xvfb, the Wine prefix and every program's output
wine_limit=${WINE_TIMEOUT:-120}  # seconds, for each program run under Wine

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
    wine_run "$wine_limit" "$out" "$build64/tests/win32/voltrane_driver.exe" --gtest_brief=1 "$@" "Z:${exe//\//\\}" || rc=$?
    if [ $rc -ne 0 ]; then
        cat "$out"
        [ $rc -eq 124 ] && echo "(stopped after ${wine_limit} s)"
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
wine_runners=(run_core_suite run_form_suite run_win32_driver run_win32_driver_high_contrast run_win32_driver_144
              run_installers)

mkdir -p "$session"
t=$(now)
# Room for the window at 144 dpi (1181 x 662 pixels of client area) and
# whatever it opens over it.
export XSESSION_SCREEN=1280x1024x24
xsession_start "$session/x"
# Every Wine process of the prefix in one locale, Russian as the program's
# users have it (the driver expects the comma): a process started in another
# locale rewrites the prefix's regional settings, which raced with the
# driver's programs while the prefix was still settling. The host need not
# have the locale, Wine reads its name; bash's complaint about it is silenced.
{ export LC_ALL=ru_RU.UTF-8; } 2>/dev/null
wine_setup "$session/prefix"
step "Wine prefix created in $(since "$t")"
for runner in "${wine_runners[@]}"; do
    t=$(now)
    if "$runner"; then
        step "$runner passed in $(since "$t")"
    else
        fail "$runner (see $session)"
    fi
done

step "Windows part done in $(since "$started")"
if [ ${#failures[@]} -gt 0 ]; then
    printf 'failed: %s\n' "${failures[@]}" >&2
    exit 1
fi
