#!/bin/sh
# The wine server of the Windows tests, in the prefix that WINEPREFIX names.
#   start: a persistent server, with the prefix created or updated and wine's
#          own service processes running, so the tests start only programs
#   stop:  ends the server and every wine process of the prefix
# Both are detached from the caller's output: a wine process started by a
# test would otherwise start the server and those services itself, and they
# would hold the test's output open long after it ended.
#
# With ORVANTEL_DISPLAY_FILE set, start also runs a virtual X display (Xvfb)
# on a display number it finds free, and writes the display's name (":N")
# to that file, for the tests of programs with windows; wine's desktop
# process, which holds the notification area, starts on it. The display's
# process id is kept beside it and stop ends it.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"

display_file="${ORVANTEL_DISPLAY_FILE:-}"

stop_display() {
    [ -n "$display_file" ] && [ -f "$display_file.pid" ] || return 0
    pid=$(cat "$display_file.pid")
    # Only an Xvfb of our own: the number may have been reused since.
    if [ -n "$pid" ] && grep -q Xvfb "/proc/$pid/cmdline" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        tries=0
        while kill -0 "$pid" 2>/dev/null && [ $tries -lt 100 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
    fi
    rm -f "$display_file" "$display_file.pid"
}

start_display() {
    [ -n "$display_file" ] || return 0
    stop_display
    number_file="$display_file.number"
    rm -f "$number_file"
    # -displayfd: Xvfb picks a free display number and writes it when it is
    # ready for clients.
    setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$number_file" </dev/null >/dev/null 2>&1 &
    echo $! >"$display_file.pid"
    tries=0
    while [ ! -s "$number_file" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if [ ! -s "$number_file" ]; then
        echo "wine_session.sh: Xvfb did not start" >&2
        stop_display
        exit 1
    fi
    DISPLAY=":$(cat "$number_file")"
    export DISPLAY
    rm -f "$number_file"
    echo "$DISPLAY" >"$display_file"
}

case "${1:-}" in
start)
    # A server or display left by an interrupted run would be in the way.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    start_display
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    setsid -w wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    stop_display
    ;;
*)
    echo "usage: wine_session.sh start|stop" >&2
    exit 2
    ;;
esac
