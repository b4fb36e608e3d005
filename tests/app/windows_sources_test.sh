#!/usr/bin/env bash
# Compiles the sources that build without Qt — the calculation core and the
# Windows single-copy guard — with MinGW, as a Windows build would.
# Usage: windows_sources_test.sh SOURCE_DIR
set -euo pipefail
src=$1
cxx=$(command -v x86_64-w64-mingw32-g++-posix) || { echo "SKIP: MinGW g++ is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$src"/calc/*.cpp "$src"/app/instanceguard_windows.cpp; do
    "$cxx" -std=c++17 -Wall -Wextra -Wpedantic -Werror -I"$src/calc" -I"$src/app" -c "$f" -o "$work/$(basename "$f").o" ||
        { echo "FAIL: $f does not compile for Windows"; exit 1; }
done
echo "ok: the core and the Windows guard compile for Windows"
