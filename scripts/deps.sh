#!/usr/bin/env bash
# Installs the Debian packages a task needs, where missing.
# Usage: scripts/deps.sh [run|test|bench|screenshot|windows|bench-windows]   (default: test)
#   run: build and open the program; test: everything the test command
#   (scripts/test.sh) runs, the Windows part's set included;
#   bench: run + the Linux tests' packages and the benchmark's references;
#   screenshot: run + the Linux tests' packages and ImageMagick;
#   windows: cross-build for Windows with its installers and test under Wine (64-bit Wine
#   only: never wine32, which needs i386 multiarch and upgrades many host packages), with
#   ImageMagick for the screenshot the installer's test keeps;
#   bench-windows: windows + the benchmark's X harness (bench/run-windows.sh)
# Or: scripts/deps.sh check [test|windows]: installs nothing; exits 1 naming
#   every program (with its package) the tests of that set call that is not
#   there, as the test command and its Windows part do after the install.
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkgconf qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libxcb1-dev libdbus-1-dev libgtest-dev fonts-dejavu-core python3)
test_pkgs=(clang dbus-daemon dbus-bin libglib2.0-bin weston qt6-wayland at-spi2-core python3 python3-pyatspi xvfb xauth openbox xdotool x11-utils x11-apps desktop-file-utils appstream dpkg-dev lintian man-db binutils binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix)

windows_pkgs=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
              binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 wine wine64 fonts-wine googletest xvfb openbox x11-utils
              xdotool x11-apps wixl msitools python3 imagemagick)

bench_pkgs=(x11-apps galculator speedcrunch libx11-dev libxdamage-dev libxfixes-dev libxtst-dev)

# The programs the tests and the scripts of each set call, as PROGRAM:PACKAGE
# (PACKAGE: what this script installs for it): what `check` looks for. A
# PROGRAM with a slash is a path; py:MODULE is a module of Debian's Python;
# locale:NAME a locale. Not listed: the programs of the packages every Debian
# system has (coreutils, diffutils, findutils, grep, sed, gzip, mawk, dpkg,
# libc-bin, util-linux, bash).
build_commands=(cmake:cmake ninja:ninja-build g++:g++ pkg-config:pkgconf /usr/bin/python3:python3)
test_commands=(ctest:cmake cpack:cmake clang++:clang
               Xvfb:xvfb openbox:openbox xdotool:xdotool xprop:x11-utils xwininfo:x11-utils xmessage:x11-utils
               xwd:x11-apps dbus-daemon:dbus-daemon dbus-run-session:dbus-daemon dbus-send:dbus-bin
               gdbus:libglib2.0-bin weston:weston /usr/libexec/at-spi-bus-launcher:at-spi2-core
               py:pyatspi:python3-pyatspi locale:ru_RU.UTF-8:locales
               desktop-file-validate:desktop-file-utils appstreamcli:appstream dpkg-shlibdeps:dpkg-dev
               lintian:lintian man:man-db readelf:binutils x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64
               cpp:g++)
windows_commands=(cmake:cmake ninja:ninja-build x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
                  i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix
                  x86_64-w64-mingw32-objdump:binutils-mingw-w64-x86-64 i686-w64-mingw32-objdump:binutils-mingw-w64-i686
                  wine:wine /usr/lib/wine/wine64:wine64 wineserver:wine winepath:wine
                  /usr/src/googletest/CMakeLists.txt:googletest
                  Xvfb:xvfb openbox:openbox xprop:x11-utils xwininfo:x11-utils xev:x11-utils xdotool:xdotool
                  xlogo:x11-apps wixl:wixl msibuild:msitools msiinfo:msitools msiextract:msitools
                  /usr/bin/python3:python3 import:imagemagick strings:binutils)

# check COMMAND...: each one there, or says which is missing and in which
# package; 1 when any is.
check() {
    local entry name package missing=0
    for entry in "$@"; do
        name=${entry%:*} package=${entry##*:}
        case $name in
            py:*) /usr/bin/python3 -c "import ${name#py:}" >/dev/null 2>&1 ;;
            locale:*) locale -a 2>/dev/null | sed 's/\.utf-\?8$/.utf8/I' |
                          grep -qixF "$(sed 's/\.utf-\?8$/.utf8/I' <<<"${name#locale:}")" ;;
            */*) [ -e "$name" ] ;;
            *) command -v "$name" >/dev/null ;;
        esac || {
            case $name in
                py:*) name="the Python module ${name#py:}" ;;
                locale:*) name="the locale ${name#locale:}" ;;
            esac
            echo "missing: $name (package $package; scripts/deps.sh installs it)" >&2
            missing=1
        }
    done
    return $missing
}

if [ "${1:-}" = check ]; then
    case "${2:-test}" in
        test) check "${build_commands[@]}" "${test_commands[@]}" "${windows_commands[@]}" ;;
        windows) check "${windows_commands[@]}" ;;
        *) echo "usage: $0 check [test|windows]" >&2; exit 2 ;;
    esac
    exit
fi

case "${1:-test}" in
    run) pkgs=("${build_pkgs[@]}") ;;
    test) pkgs=("${build_pkgs[@]}" "${test_pkgs[@]}" "${windows_pkgs[@]}") ;;
    bench) pkgs=("${build_pkgs[@]}" "${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
    screenshot) pkgs=("${build_pkgs[@]}" "${test_pkgs[@]}" imagemagick) ;;
    windows) pkgs=("${windows_pkgs[@]}") ;;
    bench-windows) pkgs=("${windows_pkgs[@]}" gcc libx11-dev libxdamage-dev libxfixes-dev libxtst-dev) ;;
    *) echo "usage: $0 [run|test|bench|screenshot|windows|bench-windows]" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=no
install() {
    local missing=() p
    for p in "$@"; do installed "$p" || missing+=("$p"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    if [ $updated = no ]; then
        $sudo apt-get update -q
        updated=yes
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

install "${pkgs[@]}"

# The users' locale, ru_RU.UTF-8, for the tests that parse numbers under a
# C library locale with the decimal comma and the runs that start the
# program as its users do (the benchmarks, the screenshots).
if [[ " ${pkgs[*]} " == *" xvfb "* ]] && ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
    install locales
    echo "Generating the ru_RU.UTF-8 locale"
    $sudo localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi

# The sanitizers' and libFuzzer's runtime must be the one of the clang that is
# installed, whichever version the archive's clang is.
if [[ " ${pkgs[*]} " == *" clang "* ]]; then
    clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
    [ -n "$clang_major" ] || { echo "cannot tell the version of clang" >&2; exit 1; }
    install "libclang-rt-$clang_major-dev"
fi
