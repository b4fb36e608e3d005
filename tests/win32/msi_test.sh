#!/usr/bin/env bash
# Tests the Windows installers that the msi target builds.
#  - Both packages, read with msiinfo: the version, maker, site and upgrade
#    code of the build, Russian language and code page, a per-user install
#    without elevation, and the very program of the build inside, with the
#    licence file beside it.
#  - The x86_64 package under 64-bit Wine, in a fresh prefix of its own: an
#    install as a double-click runs it, which ends with the installed
#    program's window open (a screenshot of it is kept in WORKDIR); the
#    program and its licence file, its Start-menu shortcut with its Russian description and its
#    entry in the installed programs with the install folder; the installed
#    program's window from the shortcut and a second start handing over to
#    it; the same package again, then a newer one built from the same source,
#    both silent and starting nothing (one copy installed each time), the
#    upgrade closing the running program; the older one refused; a newer one
#    still, started right after the program, leaving no process of the
#    program running; a silent removal with the program running that closes
#    it, starts nothing and leaves nothing of ours behind.
# The i686 package is read but not run: these machines cannot run 32-bit code.
#
# Usage: tests/win32/msi_test.sh BUILD64 BUILD32 WORKDIR
# BUILD64, BUILD32: the windows-x86_64 and windows-i686 build folders, msi
# target built (and BUILD64's test driver, which starts the program). Needs DISPLAY: an X server with a window manager
# (scripts/lib/xsession.sh); scripts/test-windows.sh runs it in its own.
# Prints one line a check and "N passed, N failed"; exit code 0 when all passed.
set -uo pipefail
cd "$(dirname "$0")/../.."
[ $# -eq 3 ] || { echo "usage: $0 BUILD64 BUILD32 WORKDIR" >&2; exit 2; }
build64=$(realpath "$1")
build32=$(realpath "$2")
work=$(realpath -m "$3")
source scripts/lib/wine.sh
for tool in msiinfo msiextract wixl wine winepath xwininfo import iconv strings python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh windows)" >&2; exit 1; }
done
# Wine in the Russian locale of the program's users, whoever calls (bash's
# complaint about a locale the host lacks is silenced: Wine reads its name).
{ export LC_ALL=ru_RU.UTF-8; } 2>/dev/null

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...: passes when COMMAND succeeds
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "   ok: $what"
    else
        failed=$((failed + 1))
        echo "   FAILED: $what"
    fi
}
equal() {  # equal ACTUAL EXPECTED
    [ "$1" == "$2" ] && return 0
    echo "      got '$1', expected '$2'"
    return 1
}
finish() {
    wine_stop
    echo "   $passed passed, $failed failed"
    [ $failed -eq 0 ] && [ $passed -gt 0 ]
    exit
}

# The build's own settings, as its cache has them.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build64/CMakeCache.txt"; }
version=$(cache CMAKE_PROJECT_VERSION)
maker=$(cache VOLTRANE_MAKER)
site=$(cache VOLTRANE_SITE_URL)
[ -n "$version" ] && [ -n "$maker" ] && [ -n "$site" ] || { echo "no settings in $build64/CMakeCache.txt" >&2; exit 1; }
msi64=$build64/voltrane-$version-x86_64.msi
msi32=$build32/voltrane-$version-i686.msi

rm -rf "$work"
mkdir -p "$work"

# ---- Both packages, as msiinfo reads them
property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"; }
suminfo() { msiinfo suminfo "$1" | sed -n "s/^$2: //p"; }
# A file inside the package is byte for byte the one the build made:
# carries PACKAGE FILE [NAME], NAME by default FILE's own.
carries() {
    local msi=$1 file=$2 name=${3:-$(basename "$2")} out=$work/extract-$(basename "$1")
    mkdir -p "$out"
    (cd "$out" && msiextract "$msi" >/dev/null) || return 1
    local found
    found=$(find "$out" -type f -iname "$name")
    [ "$(echo "$found" | wc -l)" -eq 1 ] && [ -n "$found" ] && cmp -s "$found" "$file"
}
# The licence file beside the program: the program's licence, and the ring
# catalogue's sources and licences whole, with the acknowledgement the
# 4-clause BSD licence asks for, in Windows line ends.
licence_is_whole() {
    [ "$(tr -cd '\r' <"$1" | wc -c)" -eq "$(wc -l <"$1")" ] || { echo "      not CRLF throughout"; return 1; }
    local part first=yes
    diff <(for part in LICENSE data/catalogue/SOURCES data/catalogue/LICENSE-BSD-4-Clause.txt \
                       data/catalogue/LICENSE-Apache-2.0.txt; do
               [ $first = yes ] || printf '\n%s\n\n' "$(printf '=%.0s' {1..78})"
               first=no
               printf '%s\n' "$(cat "$part")"
           done) <(tr -d '\r' <"$1") >/dev/null || { echo "      not the licences of the sources"; return 1; }
    grep -qF 'This product includes software developed by OpenMagnetics.' "$1" &&
        grep -qF 'Copyright 2023-2026 OpenMagnetics contributors' "$1" &&
        grep -qF 'Copyright (c) 2023, OpenMagnetics' "$1"
}
# Installed into LocalAppDataFolder\Programs\Voltrane, the shortcut in the
# Start menu's programs.
directories() {
    msiinfo export "$1" Directory | tr -d '\r' | awk -F'\t' 'NR > 3 { print $1 "<" $2 "=" $3 }' | sort | tr '\n' ' '
}
refusal_message() {
    msiinfo export "$1" LaunchCondition |
        grep -q $'^NOT WIX_DOWNGRADE_DETECTED\tУже установлена более новая версия Voltrane.*A newer version of Voltrane is already installed'
}
upgrade64=$(property "$msi64" UpgradeCode)
for arch in x86_64 i686; do
    if [ $arch = x86_64 ]; then msi=$msi64 build=$build64 platform=x64; else msi=$msi32 build=$build32 platform=Intel; fi
    echo "-- $(basename "$msi")"
    if [ ! -f "$msi" ]; then
        check "$msi was built" false
        continue
    fi
    check "version $version" equal "$(property "$msi" ProductVersion)" "$version"
    check "maker '$maker'" equal "$(property "$msi" Manufacturer)" "$maker"
    check "summary author is the maker" equal "$(suminfo "$msi" Author)" "$maker"
    check "site $site for the entry in the installed programs" \
        equal "$(property "$msi" ARPURLINFOABOUT) $(property "$msi" ARPHELPLINK)" "$site $site"
    check "the entry's icon is in the package" \
        equal "$(msiinfo streams "$msi" | grep -cx "Icon.$(property "$msi" ARPPRODUCTICON)")" 1
    check "product language Russian" equal "$(property "$msi" ProductLanguage)" 1049
    check "platform $platform, language Russian" equal "$(suminfo "$msi" Template)" "$platform;1049"
    check "code page 1251" equal "$(msiinfo export "$msi" _ForceCodepage | tr -d '\r' | sed -n 's/\t_ForceCodepage$//p')" 1251
    # Per user: ALLUSERS unset, and the summary's word count says no
    # elevation is needed (bit 8).
    check "per-user, no ALLUSERS" equal "$(property "$msi" ALLUSERS)" ""
    check "no elevation needed" test $(( $(suminfo "$msi" Source | cut -d' ' -f1) & 8 )) -eq 8
    check "the same upgrade code for both packages" equal "$(property "$msi" UpgradeCode)" "$upgrade64"
    check "installed into %LOCALAPPDATA%\\Programs\\Voltrane, shortcut in the Start menu" \
        equal "$(directories "$msi")" \
        "INSTALLDIR<UserProgramsFolder=Voltrane LocalAppDataFolder<TARGETDIR=. ProgramMenuFolder<TARGETDIR=. TARGETDIR<=SourceDir UserProgramsFolder<LocalAppDataFolder=Programs "
    check "a downgrade is refused in Russian and English" refusal_message "$msi"
    check "carries the $arch build's voltrane.exe" carries "$msi" "$build/app/voltrane.exe"
    check "carries the build's LICENSE.txt" carries "$msi" "$build/resources/windows/LICENSE.txt"
    check "LICENSE.txt holds the program's and the ring catalogue's licences" \
        licence_is_whole "$build/resources/windows/LICENSE.txt"
done
[ -f "$msi64" ] || finish

# ---- The x86_64 package under Wine
echo "-- under Wine"
trap 'wine_stop' EXIT
wine_setup "$work/prefix" || { check "a fresh Wine prefix" false; finish; }
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
runs=0
# run SECONDS PROGRAM ARGS...: the program's exit code; its output in $out.
run() {
    local limit=$1
    shift
    runs=$((runs + 1))
    out=$work/run$runs.txt
    wine_run "$limit" "$out" "$@"
}
# The prefix's folders as Wine names them, in Unix form.
run 30 cmd /c 'echo %LOCALAPPDATA%^|%APPDATA%'
IFS='|' read -r localappdata appdata <"$out"
localappdata=$(winepath -u "$localappdata" 2>/dev/null)
appdata=$(winepath -u "${appdata%$'\r'}" 2>/dev/null)
programs=$localappdata/Programs
installdir=$programs/Voltrane
exe=$installdir/voltrane.exe
lnk="$appdata/Microsoft/Windows/Start Menu/Programs/Voltrane.lnk"
programs_before=no
[ -d "$programs" ] && programs_before=yes

# The entries of ours among the installed programs: Wine's msi writes them
# into HKLM, Windows per user into HKCU; both are searched.
uninstall_keys=('HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
                'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall')
entries() {  # each entry named Voltrane: its key and version, one a line
    local key
    for key in "${uninstall_keys[@]}"; do
        run 30 reg query "$key" /s || continue
        awk 'function flush() { if (name == "Voltrane") print key, version }
             /^HKEY_/ { flush(); key = $0; name = version = "" }
             $1 == "DisplayName" && $2 == "REG_SZ" && NF == 3 { name = $3 }
             $1 == "DisplayVersion" && $2 == "REG_SZ" { version = $3 }
             END { flush() }' "$out"
    done
}
listed() { run 30 uninstaller --list; grep -c '|||Voltrane$' "$out"; }
no_key() { ! run 30 reg query "$1"; }
installed_one() {  # installed_one VERSION: one copy, of that version
    local found
    found=$(entries)
    equal "$(echo "$found" | grep -c .) $(echo "$found" | awk '{ print $NF }')" "1 $1" &&
        equal "$(listed)" 1 && [ -f "$exe" ] && [ -f "$lnk" ]
}

msiexec() {  # msiexec /i|/x PACKAGE [UI]: /qn unless UI is given, logged in $installer_log; its exit code
    installer_log=$work/msiexec$((runs + 1)).log
    local ui=${3-/qn}
    run 120 msiexec "$1" "$(winpath "$2")" ${ui:+"$ui"} /l*v "$(winpath "$installer_log")"
}

# Windows titled Voltrane (the program's: Wine names its X windows' class
# after the executable).
windows() { xwininfo -root -tree 2>/dev/null | grep -c '^ *0x[0-9a-f]* "Voltrane": ("voltrane.exe"'; }
wait_windows() {  # wait_windows N: until N windows titled Voltrane, 30 s at most
    local _
    for _ in $(seq 300); do
        [ "$(windows)" -eq "$1" ] && return 0
        sleep 0.1
    done
    echo "      $(windows) windows titled Voltrane, expected $1"
    return 1
}
# Nothing of the program shows a while after an installer ended.
starts_nothing() {
    sleep 3
    equal "$(windows)" 0
}
close_program() {
    run 30 taskkill /im voltrane.exe
    wait_windows 0
}

# As a double-click on the package runs it (msiexec /i with its full user
# interface, UILevel 5; /qb gives 3): the package has no dialogs, so the
# install ends by opening the program for the user to see.
check "msiexec /i $(basename "$msi64") as a double-click exits 0" msiexec /i "$msi64" ""
check "the install ends with the installed program's window open" wait_windows 1
screenshot() {
    sleep 1  # its first paint
    import -window root "$work/interactive-install.png"
}
check "a screenshot of the install's end: $work/interactive-install.png" screenshot
check "the program closes" close_program
check "the program in $installdir is the build's" cmp -s "$exe" "$build64/app/voltrane.exe"
check "LICENSE.txt beside it is the build's" cmp -s "$installdir/LICENSE.txt" "$build64/resources/windows/LICENSE.txt"
check "the Start-menu shortcut Voltrane.lnk" test -f "$lnk"
# The shortcut's target, working folder and icon, as Windows paths in it,
# and the icon, kept by the installer, is the program's.
shortcut_is_right() {
    local text product icon
    text=$(strings -a "$lnk"; strings -a -el "$lnk")
    product=$(property "$msi64" ProductCode)
    icon=$appdata/Microsoft/Installer/$product/$(property "$msi64" ARPPRODUCTICON)
    grep -qF "$(winepath -w "$exe")" <<<"$text" &&
        grep -qF "$(winepath -w "$installdir")" <<<"$text" &&
        grep -qF "$(winepath -w "$icon")" <<<"$text" &&
        cmp -s "$icon" resources/windows/voltrane.ico
}
check "it starts the installed program, with the program's icon" shortcut_is_right
description='Ток пульсаций и пиковый ток, коэффициент заполнения, индуктивность и ёмкость понижающего преобразователя; число витков и индукция кольцевого дросселя'
describes_in_russian() {  # the link holds its texts in UTF-16
    python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
        "$lnk" "$description" || { echo "      no description «$description» in the shortcut"; return 1; }
}
check "its description is Russian, what the program computes" describes_in_russian
check "listed once among the installed programs" equal "$(listed)" 1
entry=$(entries | head -n 1)
entry=${entry% *}
entry_describes() {  # entry_describes KEY: name, version, maker, site and install folder
    [ -n "$1" ] && run 30 reg query "$1" || return 1
    # The folder through the environment: awk -v would read its backslashes.
    folder="$(winepath -w "$installdir")\\" awk -v v="$version" -v m="$maker" -v s="$site" '
        $1 == "DisplayName" && $3 == "Voltrane" { n++ }
        $1 == "DisplayVersion" && $3 == v { n++ }
        $1 == "Publisher" && substr($0, index($0, "REG_SZ") + 10) == m { n++ }
        $1 == "URLInfoAbout" && $3 == s { n++ }
        $1 == "HelpLink" && $3 == s { n++ }
        $1 == "InstallLocation" && substr($0, index($0, "REG_SZ") + 10) == ENVIRON["folder"] { n++ }
        END { exit n != 6 }' "$out" || { sed 's/^/      /' "$out"; return 1; }
}
check "its entry has the name, version, maker, site and install folder" entry_describes "$entry"
names_install_folder() {
    run 30 reg query 'HKCU\Software\Voltrane' /v InstallDir &&
        grep -qi 'InstallDir.*\\AppData\\Local\\Programs\\Voltrane\\$' "$out"
}
check "HKCU\\Software\\Voltrane names the install folder" names_install_folder

# The installed program, started from its shortcut: one window titled
# Voltrane; a second start hands over to it and exits 0.
check "the shortcut starts the installed program" run 30 start "$(winepath -w "$lnk")"
check "its window appears" wait_windows 1
check "a second start exits 0" run 60 "$(winepath -w "$exe")"
sleep 1
check "still one window titled Voltrane" equal "$(windows)" 1
check "the program closes" close_program

check "the same package again, silently, exits 0" msiexec /i "$msi64"
check "a silent install starts nothing" starts_nothing
check "one copy, $version, installed" installed_one "$version"

# A newer package from the same source, the patch number raised.
IFS=. read -r major minor patch <<<"$version"
newer=$major.$minor.$((${patch:-0} + 1))
newer_msi=$work/voltrane-$newer-x86_64.msi
package() {  # package VERSION MSI
    (cd "$build64/resources/windows/msi" && wixl --arch x64 --define ProductVersion="$1" --output "$2" voltrane.wxs)
}
check "a $newer package from the same source" package "$newer" "$newer_msi"
# The upgrade and, further down, the removal, each with the program running:
# it is closed first, and no file of it stays behind in use. The program is
# started by the driver, which tries a process Wine failed to create again
# (and says so with the error code); nothing else is tried again.
driver=$(winepath -w "$build64/tests/win32/voltrane_driver.exe")
start_program() {
    local rc=0
    run 30 "$driver" --start "$(winepath -w "$exe")" || rc=$?
    sed 's/^/      /' "$out"
    return $rc
}
start_installed() { start_program && wait_windows 1; }
# The program's processes in this prefix, as the host sees them: Wine gives
# a process the Windows path of its program as its first argument.
program_processes() {
    local p n=0
    for p in /proc/[0-9]*; do
        tr '\0' '\n' <"$p/cmdline" 2>/dev/null | head -n 1 | grep -qi '\\voltrane\.exe$' || continue
        tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
        n=$((n + 1))
    done
    echo "$n"
}
check "the installed program runs" start_installed
check "its one process, as the host sees it" equal "$(program_processes)" 1
check "msiexec /i $(basename "$newer_msi") /qn exits 0" msiexec /i "$newer_msi"
check "the upgrade closed the running program" wait_windows 0
check "no process of the program is left" equal "$(program_processes)" 0
check "a silent upgrade starts nothing" starts_nothing
check "one copy, $newer, replaces $version" installed_one "$newer"
check "the program is the build's" cmp -s "$exe" "$build64/app/voltrane.exe"

# Refused by the downgrade condition: Windows Installer's "install failed"
# (1603, of which a Unix exit status keeps the low byte) at the launch
# conditions, the newer product found and nothing installed. (Wine logs no
# text of a failed condition in a silent install; the message itself is
# checked in the package above.)
downgrade_refused() {
    local rc=0 newer_code
    msiexec /i "$msi64" || rc=$?
    equal "$rc" $((1603 & 255)) || return 1
    newer_code=$(property "$newer_msi" ProductCode)
    grep -aq "WIX_DOWNGRADE_DETECTED = $newer_code" "$installer_log" &&
        grep -aq LaunchConditions "$installer_log" && ! grep -aq InstallFiles "$installer_log" ||
        { echo "      not refused by the downgrade condition: see $installer_log"; return 1; }
}
check "$version over $newer is refused" downgrade_refused
check "$newer stays, one copy" installed_one "$newer"

# An upgrade started right after the program, while it is still on its way
# to its window: the close finds the starting copy too. Told by the
# processes, not by an exit code (the package ignores the close command's).
latest=$major.$minor.$((${patch:-0} + 2))
latest_msi=$work/voltrane-$latest-x86_64.msi
check "a $latest package from the same source" package "$latest" "$latest_msi"
check "the installed program is started" start_program
check "msiexec /i $(basename "$latest_msi") /qn right after exits 0" msiexec /i "$latest_msi"
check "nothing of $newer is left running" equal "$(program_processes)" 0
check "a silent upgrade starts nothing" starts_nothing
check "one copy, $latest, replaces $newer" installed_one "$latest"

# Sharper: the program started the moment the upgrade begins to remove the
# older version (Wine's installer runs that removal as a msiexec process of
# its own, REMOVE= on its command line), so that the close command runs
# while the program is on its way to its window.
removal_running() {
    local cmdline
    for cmdline in $(grep -l -a 'REMOVE=' /proc/[0-9]*/cmdline 2>/dev/null); do
        tr '\0' '\n' <"${cmdline%/cmdline}/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}
upgrade_during_start() {  # upgrade_during_start MSI: the upgrade's exit code
    local installer rc=0 _
    installer_log=$work/during-start.log
    wine_run 120 "$work/during-start.txt" msiexec /i "$(winpath "$1")" /qn /l*v "$(winpath "$installer_log")" &
    installer=$!
    for _ in $(seq 2000); do
        removal_running && break
        kill -0 "$installer" 2>/dev/null || break
        sleep 0.005
    done
    removal_running || echo "      the removal of the older version was not seen running"
    start_program || rc=$?
    wait "$installer" || rc=$?
    return $rc
}
final=$major.$minor.$((${patch:-0} + 3))
final_msi=$work/voltrane-$final-x86_64.msi
check "a $final package from the same source" package "$final" "$final_msi"
check "msiexec /i $(basename "$final_msi") /qn with the program started during it exits 0" \
    upgrade_during_start "$final_msi"
check "nothing of $latest is left running" equal "$(program_processes)" 0
check "one copy, $final, replaces $latest" installed_one "$final"
latest=$final latest_msi=$final_msi

# Removal, with the program running: nothing of ours is left.
check "the installed program runs" start_installed
check "msiexec /x $(basename "$latest_msi") /qn exits 0" msiexec /x "$latest_msi"
check "the removal closed the running program" wait_windows 0
check "no process of the program is left" equal "$(program_processes)" 0
check "the removal starts nothing" starts_nothing
check "no install folder" test ! -e "$installdir"
if [ $programs_before = no ]; then
    check "no Programs folder, which the install made" test ! -e "$programs"
fi
check "no shortcut" test ! -e "$lnk"
check "not among the installed programs" equal "$(listed) $(entries | grep -c .)" "0 0"
check "no HKCU\\Software\\Voltrane" no_key 'HKCU\Software\Voltrane'
check "no file or folder named Voltrane left in the users' folders" \
    equal "$(find "$WINEPREFIX/drive_c/users" -iname '*voltrane*' | wc -l)" 0
nothing_under_hkcu() {
    run 30 reg export HKCU "$(winepath -w "$work/hkcu.reg")" /y || return 1
    local left
    left=$(iconv -f utf-16le -t utf-8 "$work/hkcu.reg" | grep -i voltrane)
    [ -z "$left" ] || { sed 's/^/      /' <<<"$left"; return 1; }
}
check "no registry key or value of ours left under HKCU" nothing_under_hkcu
finish
