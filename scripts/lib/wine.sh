# Sourced by scripts: runs Windows programs under Wine (64-bit only) in a
# private prefix. Needs DISPLAY set before wine_setup (see xsession.sh): the
# first Wine process of a prefix decides whether it has a display.
#
#   source scripts/lib/wine.sh
#   trap 'wine_stop' EXIT
#   wine_setup "$build/wineprefix" || exit 1
#   wine_run 120 "$build/out.txt" program.exe --flag   # output in out.txt, \r stripped
#
# Wine's output is never piped: a pipe held open by wineserver or a service
# can keep the reader waiting after the program has ended.

wine_setup() {
    export WINEPREFIX=$1
    export WINEARCH=win64
    export WINEDEBUG=-all
    # No .NET or browser engine (their installers would stall the prefix's
    # creation), and no menu entries written into the user's desktop.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    [ -n "${DISPLAY:-}" ] || { echo "wine: DISPLAY is not set" >&2; return 1; }
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # One server for the whole session (each program would otherwise start
    # its own and wait for it), ended by wine_stop, or by itself 30 s after
    # its last client if this script is killed first; its output goes to a
    # file of its own, never to whoever reads ours.
    wineserver -p30 >"$(dirname "$WINEPREFIX")/wineserver.log" 2>&1 </dev/null
    local log
    log="$(dirname "$WINEPREFIX")/wineboot.log"
    if ! timeout 180 wine wineboot --init >"$log" 2>&1; then
        echo "wine: the prefix could not be created" >&2
        tr -d '\r' <"$log" >&2
        return 1
    fi
}

# wine_run SECONDS OUTFILE PROGRAM [ARGS...]: runs PROGRAM with a time limit,
# its standard output and error in OUTFILE with the carriage returns removed.
# Returns the program's exit code (124 when the time ran out).
wine_run() {
    local limit=$1 out=$2
    shift 2
    local rc=0
    timeout --kill-after=5 "$limit" wine "$@" >"$out.raw" 2>&1 </dev/null || rc=$?
    tr -d '\r' <"$out.raw" >"$out"
    rm -f "$out.raw"
    return "$rc"
}

# wine_user_setting KEY NAME TYPE DATA: a value under HKEY_CURRENT_USER
# (KEY as "Control Panel\Colors"), for the next session (wine_restart): Wine
# reads the colour scheme and the screen density once per session.
wine_user_setting() {
    wine reg add "HKCU\\$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1
}

# Ends the prefix's session and starts a new one, which reads the user's
# settings afresh.
wine_restart() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -p30 >>"$(dirname "$WINEPREFIX")/wineserver.log" 2>&1 </dev/null
}

# Ends the prefix's wineserver and every Wine process of the prefix.
wine_stop() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        wineserver -k 2>/dev/null || true
    fi
}
