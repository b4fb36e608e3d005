# Sourced by scripts: a private X server (Xvfb) with a window manager
# (openbox). Unlike tests/app/xsession.sh it neither exits nor sets traps, so
# the sourcing script keeps control of both:
#
#   source scripts/lib/xsession.sh
#   trap 'xsession_stop' EXIT
#   xsession_start "$dir" || exit 1    # exports DISPLAY
#
# $1 of xsession_start is a folder for the server's logs and runtime files;
# XSESSION_SCREEN sets the screen's size and depth (1024x768x24 unless set).
# stop_processes ends any processes within a bound, stopped ones too.

_xsession_pids=()

xsession_start() {
    local dir=$1 tool
    for tool in Xvfb openbox xprop; do
        command -v "$tool" >/dev/null || { echo "xsession: $tool is not installed" >&2; return 1; }
    done
    mkdir -p "$dir"
    rm -f "$dir/display"
    # -displayfd picks a free display number and reports it when ready.
    # -noreset: by default the server starts afresh when its last client
    # leaves, and refuses connections meanwhile; the checks below connect
    # and leave while the window manager may still be on its way.
    Xvfb -displayfd 3 -screen 0 "${XSESSION_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
    _xsession_pids+=($!)
    local _
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
    if [ ! -s "$dir/display" ]; then
        echo "xsession: Xvfb did not start" >&2
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(cat "$dir/display")"
    export XDG_RUNTIME_DIR="$dir/runtime"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"

    openbox --config-file /dev/null >"$dir/openbox.log" 2>&1 &
    _xsession_pids+=($!)
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && return 0
        sleep 0.05
    done
    echo "xsession: openbox did not start" >&2
    return 1
}

# stop_processes PID...: ends each of the processes and reaps those that are
# this shell's children, within 5 s whatever they do: SIGCONT first (a
# stopped process would keep a SIGTERM pending and never end), then SIGTERM,
# and SIGKILL for any still there after 5 s. Pids of processes that have
# ended already are passed over.
stop_processes() {
    [ $# -gt 0 ] || return 0
    kill -CONT "$@" 2>/dev/null || true
    kill -TERM "$@" 2>/dev/null || true
    local pid left _
    for _ in $(seq 100); do
        left=()
        for pid in "$@"; do kill -0 "$pid" 2>/dev/null && left+=("$pid"); done
        [ ${#left[@]} -gt 0 ] || break
        sleep 0.05
    done
    [ ${#left[@]} -eq 0 ] || kill -KILL "${left[@]}" 2>/dev/null || true
    for pid in "$@"; do wait "$pid" 2>/dev/null || true; done
}

# Ends the processes xsession_start started, and only those (within 5 s).
# Safe to call more than once and when nothing was started.
xsession_stop() {
    stop_processes "${_xsession_pids[@]}"
    _xsession_pids=()
}
