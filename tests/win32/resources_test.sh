#!/usr/bin/env bash
# Compiles the Windows resource script with MinGW's windres and reads the
# result back: the version record as the program declares it, the manifest,
# and an icon group of six 32-bit images.
# Usage: resources_test.sh RC_FILE ICO_FILE VERSION (four parts: 1.2.3.0)
set -euo pipefail
rc=$1 ico=$2 version=$3
windres=$(command -v x86_64-w64-mingw32-windres) || { echo "SKIP: windres is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$windres" --preprocessor=cpp "$rc" -O res -o "$work/voltrane.res" || fail "windres rejected the script"
"$windres" -i "$work/voltrane.res" -J res -O rc -o "$work/back.rc"
flat=$(tr -s ' \t' ' ' <"$work/back.rc")

expect() { grep -qF -- "$1" <<<"$flat" || fail "the compiled resources lack: $1"; }
expect 'LANGUAGE 25, 1'
expect "FILEVERSION ${version//./, }"
expect "PRODUCTVERSION ${version//./, }"
expect 'FILEOS 0x4'
expect 'FILETYPE 0x1'
expect 'BLOCK "041904E3"'
expect 'VALUE "Translation", 0x419, 1251'  # 0x04E3
expect 'VALUE "ProductName", "Voltrane"'
expect "VALUE \"FileVersion\", \"$version\""
expect "VALUE \"ProductVersion\", \"$version\""
for empty in FileDescription InternalName LegalTrademarks OriginalFilename Comments; do
    expect "VALUE \"$empty\", \"\""
done
grep -q 'FILEFLAGS ' <<<"$flat" && ! grep -q 'FILEFLAGS 0x0$' <<<"$flat" && fail "file flags are set"
expect '1 14 /* RT_GROUP_ICON */'
expect 'Has 6 elements'
expect '1 24 /* RT_MANIFEST */'
grep -c 'RT_ICON \*/' "$work/back.rc" | grep -qx 6 || fail "not six icon images"
expect 'level=""asInvoker"" uiAccess=""false""'
expect 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""'
expect 'processorArchitecture=""*"" publicKeyToken=""6595b64144ccf1df"" language=""*""'

# The .ico itself: six images of 16 to 256 pixels, 32 bits each.
read -r reserved type count < <(od -An -tu2 -N6 "$ico")
[ "$reserved $type $count" = "0 1 6" ] || fail "the .ico header says $reserved $type $count"
sizes=()
for i in $(seq 0 5); do
    read -r w h < <(od -An -tu1 -j $((6 + 16 * i)) -N2 "$ico")
    read -r planes bpp < <(od -An -tu2 -j $((6 + 16 * i + 4)) -N4 "$ico")
    [ "$bpp" -eq 32 ] || fail "image $i has $bpp bits per pixel"
    [ "$w" -eq 0 ] && w=256
    sizes+=("$w")
done
[ "${sizes[*]}" = "16 32 48 64 128 256" ] || fail "the .ico holds sizes ${sizes[*]}"
echo "ok: resources compile, version record and icon as declared"
