#!/usr/bin/env bash
# Installs the Debian packages a task needs, where missing.
# Usage: scripts/deps.sh [run|test|bench|screenshot]   (default: test)
#   run: build and open the program; test: also every test;
#   bench: the tests' set and the benchmark's references; screenshot: test + ImageMagick
set -euo pipefail

build_pkgs=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libxcb1-dev libgtest-dev fonts-dejavu-core)
test_pkgs=(clang libclang-rt-14-dev xvfb xauth openbox xdotool x11-utils desktop-file-utils appstream dpkg-dev binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix)

bench_pkgs=(x11-apps galculator speedcrunch libx11-dev libxdamage-dev libxfixes-dev)

pkgs=("${build_pkgs[@]}")
case "${1:-test}" in
    run) ;;
    test) pkgs+=("${test_pkgs[@]}") ;;
    bench) pkgs+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
    screenshot) pkgs+=("${test_pkgs[@]}" imagemagick) ;;
    *) echo "usage: $0 [run|test|bench|screenshot]" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
