#!/usr/bin/env bash
# Installs the build into a staging folder and packs the .deb, and checks that
# both hold the program with its desktop entry, icons, AppStream metadata,
# manual page, changelog and copyright, that those validate, and that lintian
# finds no error or warning in the package (its info and pedantic notes are
# shown, not failed on). Without lintian the rest is checked and the test then
# reports a skip. Usage: install_test.sh BUILD_DIR VERSION RELEASE_DATE APP_ID
# (the version, date and application id the build was configured with; and
# VOLTRANE_TITLE, its title).
set -euo pipefail
build=$(realpath "$1") version=$2 released=$3 app_id=$4
: "${VOLTRANE_TITLE:?the configured title}"
for tool in desktop-file-validate appstreamcli dpkg-deb cpack readelf; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

expected=(
    bin/voltrane
    "share/applications/$app_id.desktop"
    "share/dbus-1/services/$app_id.service"
    share/icons/hicolor/16x16/apps/voltrane.png
    share/icons/hicolor/32x32/apps/voltrane.png
    share/icons/hicolor/48x48/apps/voltrane.png
    share/icons/hicolor/64x64/apps/voltrane.png
    share/icons/hicolor/128x128/apps/voltrane.png
    share/icons/hicolor/256x256/apps/voltrane.png
    share/icons/hicolor/scalable/apps/voltrane.svg
    share/man/man1/voltrane.1.gz
    share/doc/voltrane/changelog.gz
    share/doc/voltrane/copyright
)

cmake --install "$build" --prefix "$work/stage" >/dev/null
for f in "${expected[@]}"; do [ -f "$work/stage/$f" ] || fail "cmake --install did not put $f"; done
metainfo=("$work/stage/share/metainfo/$app_id.metainfo.xml")
[ -f "${metainfo[0]}" ] || fail "no AppStream metainfo named $app_id installed"
[ -x "$work/stage/bin/voltrane" ] || fail "the program is not executable"

desktop="$work/stage/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net --pedantic "${metainfo[0]}" || fail "the metainfo does not validate"
grep -qF "<release version=\"$version\" date=\"$released\"" "${metainfo[0]}" || fail "no $version release of $released"
grep -q 'xml:lang="ru"' "${metainfo[0]}" || fail "no Russian texts"
grep -q '<content_rating' "${metainfo[0]}" || fail "no content rating"
grep -q '<screenshot' "${metainfo[0]}" || fail "no screenshot"
grep -qx 'StartupNotify=true' "$desktop" || fail "the desktop entry does not ask for startup notification"
# A launcher activates the program through the bus, which starts the
# installed program by its service if it does not run.
grep -qx 'DBusActivatable=true' "$desktop" || fail "the desktop entry is not D-Bus activatable"
grep -qxF "Name=$VOLTRANE_TITLE" "$desktop" || fail "the desktop entry is not named $VOLTRANE_TITLE"
grep -qF "<name>$VOLTRANE_TITLE</name>" "${metainfo[0]}" || fail "the AppStream component is not named $VOLTRANE_TITLE"
grep -qF "<id>$app_id</id>" "${metainfo[0]}" || fail "the AppStream id is not $app_id"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "${metainfo[0]}" ||
    fail "the AppStream launchable is not $app_id.desktop"
service_of() { printf '[D-BUS Service]\nName=%s\nExec=%s\n' "$app_id" "$1"; }
diff <(service_of "$work/stage/bin/voltrane") "$work/stage/share/dbus-1/services/$app_id.service" ||
    fail "the installed D-Bus service does not start the installed program"

# The copyright file carries LICENSE: its text, one blank-led line each, with
# " ." for an empty line.
copyright=$work/stage/share/doc/voltrane/copyright
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "the copyright file is not in the machine-readable format"
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qxF "Copyright: $holder" "$copyright" || fail "the copyright file does not name '$holder'"
# The continuation lines after the line LINE, wherever it has them (a
# licence's own paragraph, not a Files paragraph that only names it).
continuation() { awk -v line="$1" '$0 == line { on = 1; next } on && /^ / { print; next } { on = 0 }' "$copyright"; }
diff <(sed -n '/^Copyright (c)/,$p' "$source_dir/LICENSE" | tail -n +2 | sed '/./,$!d; s/^$/./; s/^/ /') \
     <(continuation 'License: Expat') ||
    fail "the copyright file does not carry the licence text of LICENSE"
# The ring catalogue compiled into the program: its tables under their
# licences, the 4-clause BSD one whole, with its acknowledgement.
catalogue=$source_dir/data/catalogue
grep -qx 'Files: data/catalogue/rings.tsv data/catalogue/wires.tsv' "$copyright" &&
    grep -qx 'Copyright: 2023-2026 OpenMagnetics contributors' "$copyright" ||
    fail "the copyright file does not name the catalogue's Apache-2.0 tables and their holders"
grep -qx 'Files: data/catalogue/materials.tsv data/catalogue/loss_ranges.tsv' "$copyright" &&
    grep -qx 'Copyright: 2023, OpenMagnetics' "$copyright" ||
    fail "the copyright file does not name the catalogue's BSD-4-clause tables and their holder"
grep -qx ' This product includes software developed by OpenMagnetics.' "$copyright" ||
    fail "the copyright file lacks the acknowledgement the BSD-4-clause licence asks for"
continuation 'License: Apache-2.0' | grep -qF '/usr/share/common-licenses/Apache-2.0' ||
    fail "the copyright file's Apache-2.0 licence does not point to its text"
diff <(sed -n '/^Redistribution/,$p' "$catalogue/LICENSE-BSD-4-Clause.txt" | sed 's/[ \t]*$//; s/^$/./; s/^/ /') \
     <(continuation 'License: BSD-4-clause') ||
    fail "the copyright file does not carry the licence text of LICENSE-BSD-4-Clause.txt"

if command -v man >/dev/null; then
    warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$work/stage/share/man/man1/voltrane.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about the manual page: $warnings"
fi

# A permissive umask must not leak into the package's directory modes.
(cd "$work" && umask 0002 && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
    fail "cpack failed: $(cat "$work/cpack.log")"
deb=("$work"/pkg/*.deb)
[ -f "${deb[0]}" ] || fail "no .deb made"
listing=$(dpkg-deb -c "${deb[0]}" | awk '{print $6}')
for f in "${expected[@]}" "share/metainfo/$(basename "${metainfo[0]}")"; do
    grep -qx "./usr/$f" <<<"$listing" || fail "the .deb lacks /usr/$f"
done
depends=$(dpkg-deb -f "${deb[0]}" Depends)
for p in libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n; do
    grep -qw -- "$p" <<<"$depends" || fail "the .deb does not depend on $p"
done
grep -qw qt6-wayland <<<"$(dpkg-deb -f "${deb[0]}" Recommends)" || fail "the .deb does not recommend qt6-wayland"
grep -Eqx '[^<>]+ <[^<>@ ]+@[^<>@ ]+>' <<<"$(dpkg-deb -f "${deb[0]}" Maintainer)" ||
    fail "the maintainer is not 'Name <email>'"

# Everything belongs to root, with the usual modes: only the program runs.
bad=$(dpkg-deb -c "${deb[0]}" | awk '
    $2 != "root/root" { print; next }
    $6 == "./usr/bin/voltrane" { if ($1 != "-rwxr-xr-x") print; next }
    /^d/ { if ($1 != "drwxr-xr-x") print; next }
    $1 != "-rw-r--r--" { print }')
[ -z "$bad" ] || fail "files with the wrong owner or mode in the .deb:
$bad"
dpkg-deb -x "${deb[0]}" "$work/unpacked"
diff <(service_of /usr/bin/voltrane) "$work/unpacked/usr/share/dbus-1/services/$app_id.service" ||
    fail "the packaged D-Bus service does not start /usr/bin/voltrane"
sections=$(readelf -S --wide "$work/unpacked/usr/bin/voltrane")
grep -q '\.text' <<<"$sections" || fail "readelf shows no sections of the packaged program"
! grep -Eq '\.symtab|\.debug_' <<<"$sections" || fail "the packaged program is not stripped"

if ! command -v lintian >/dev/null; then
    echo "SKIP: lintian is not installed (everything else passed)"
    exit 77
fi
report=$(lintian --fail-on none --display-info --pedantic "${deb[0]}" 2>&1) || fail "lintian did not run: $report"
[ -z "$report" ] || printf 'lintian:\n%s\n' "$report"
! grep -Eq '^[EW]: ' <<<"$report" || fail "lintian reports errors or warnings on the .deb"
echo "ok: install and .deb hold the program and its desktop files, lintian finds no error or warning"
