#!/usr/bin/env bash
# Installs the Debian packages a task needs, where missing.
# Usage: scripts/deps.sh [run|test|bench|screenshot|windows|bench-windows]   (default: test)
#   run: build and open the program; test: also every test;
#   bench: the tests' set and the benchmark's references; screenshot: test + ImageMagick;
#   windows: cross-build for Windows with its installers and test under Wine (64-bit Wine
#   only: never wine32, which needs i386 multiarch and upgrades many host packages), with
#   ImageMagick for the screenshot the installer's test keeps;
#   bench-windows: windows + the benchmark's X harness (bench/run-windows.sh)
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkgconf python3 qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libxcb1-dev libdbus-1-dev libgtest-dev fonts-dejavu-core)
test_pkgs=(clang dbus-daemon libglib2.0-bin weston qt6-wayland at-spi2-core python3 python3-pyatspi xvfb xauth openbox xdotool x11-utils desktop-file-utils appstream dpkg-dev lintian binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix)

windows_pkgs=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
              binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 wine wine64 fonts-wine googletest xvfb openbox x11-utils
              xdotool x11-apps wixl msitools python3 imagemagick)

bench_pkgs=(x11-apps galculator speedcrunch libx11-dev libxdamage-dev libxfixes-dev libxtst-dev)

case "${1:-test}" in
    run) pkgs=("${build_pkgs[@]}") ;;
    test) pkgs=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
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
