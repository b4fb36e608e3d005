#!/usr/bin/env bash
# Installs the build into a staging folder and packs the .deb, and checks that
# both hold the program with its desktop entry, icons and AppStream metadata,
# and that those validate. Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in desktop-file-validate appstreamcli dpkg-deb cpack; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

expected=(
    bin/voltrane
    share/applications/voltrane.desktop
    share/icons/hicolor/16x16/apps/voltrane.png
    share/icons/hicolor/32x32/apps/voltrane.png
    share/icons/hicolor/48x48/apps/voltrane.png
    share/icons/hicolor/64x64/apps/voltrane.png
    share/icons/hicolor/128x128/apps/voltrane.png
    share/icons/hicolor/256x256/apps/voltrane.png
    share/icons/hicolor/scalable/apps/voltrane.svg
)

cmake --install "$build" --prefix "$work/stage" >/dev/null
for f in "${expected[@]}"; do [ -f "$work/stage/$f" ] || fail "cmake --install did not put $f"; done
metainfo=("$work"/stage/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream metainfo installed"
[ -x "$work/stage/bin/voltrane" ] || fail "the program is not executable"

desktop-file-validate "$work/stage/share/applications/voltrane.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net --pedantic "${metainfo[0]}" || fail "the metainfo does not validate"
grep -q '<release version="1.0.0" date="2014-05-24"' "${metainfo[0]}" || fail "no 1.0.0 release of 2014-05-24"
grep -q 'xml:lang="ru"' "${metainfo[0]}" || fail "no Russian texts"
grep -q '<content_rating' "${metainfo[0]}" || fail "no content rating"
grep -q '<screenshot' "${metainfo[0]}" || fail "no screenshot"

(cd "$work" && cpack --config "$(realpath "$build")/CPackConfig.cmake" -B "$work/pkg" >/dev/null) || fail "cpack failed"
deb=("$work"/pkg/*.deb)
[ -f "${deb[0]}" ] || fail "no .deb made"
listing=$(dpkg-deb -c "${deb[0]}" | awk '{print $6}')
for f in "${expected[@]}" "share/metainfo/$(basename "${metainfo[0]}")"; do
    grep -qx "./usr/$f" <<<"$listing" || fail "the .deb lacks /usr/$f"
done
grep -q libqt6widgets6 <<<"$(dpkg-deb -f "${deb[0]}" Depends)" || fail "the .deb does not depend on Qt"
echo "ok: install and .deb hold the program and its desktop files"
