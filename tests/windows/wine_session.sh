#!/bin/sh
# The wine server of the Windows tests, in the prefix that WINEPREFIX names,
# in a network namespace of the session's own whose only link is loopback:
# the wine server makes the sockets of every wine program, so the programs'
# network is the server's, and the loopback addresses the tests listen on
# meet nothing else on this machine.
#   start: the namespace, held by a process of its own, and in it a
#          persistent server, with the prefix created or updated and wine's
#          own service processes running, so the tests start only programs
#   run PROGRAM [ARGUMENTS...]: runs a test program in the namespace
#   stop:  ends the server, every wine process of the prefix, and the
#          namespace's holder
# start and stop are detached from the caller's output: a wine process
# started by a test would otherwise start the server and those services
# itself, and they would hold the test's output open long after it ended.
#
# With ORVANTEL_DISPLAY_FILE set, start also runs a virtual X display (Xvfb)
# on a display number it finds free, and writes the display's name (":N")
# to that file, for the tests of programs with windows; wine's desktop
# process, which holds the notification area, starts on it. The display's
# process id is kept beside it and stop ends it.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"

display_file="${ORVANTEL_DISPLAY_FILE:-}"
network_file="$WINEPREFIX-network.pid"
here=$(dirname "$0")

# The holder of the namespace: `sleep infinity` in a network namespace
# other than this script's (private_network.sh), so a number reused since
# names no holder.
network_holder() {
    pid=$(cat "$network_file" 2>/dev/null) || return 1
    [ -n "$pid" ] && [ "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" = "sleep infinity " ] &&
        [ "$(readlink "/proc/$pid/ns/net")" != "$(readlink /proc/$$/ns/net)" ]
}

stop_network() {
    if network_holder; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -f "$network_file"
}

start_network() {
    stop_network
    setsid sh "$here/../support/private_network.sh" sleep infinity </dev/null >/dev/null 2>&1 &
    echo $! >"$network_file"
    # Ready once the holder is in a namespace of its own with loopback up,
    # which is when it has become `sleep`.
    tries=0
    while ! network_holder && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if ! network_holder; then
        echo "wine_session.sh: cannot make a network namespace for the session" >&2
        stop_network
        exit 1
    fi
}

# Runs "$@" in the holder's namespace: root enters it directly, others
# through the user namespace it was made in, as themselves.
in_network() {
    network_holder || { echo "wine_session.sh: no session namespace: start has not run" >&2; exit 1; }
    if [ "$(id -u)" -eq 0 ]; then
        exec nsenter --net="/proc/$pid/ns/net" -- "$@"
    fi
    exec nsenter --target "$pid" --user --net --preserve-credentials -- "$@"
}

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
    # A server, display or namespace left by an interrupted run would be in
    # the way.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    start_network
    in_network sh "$0" start-in-network
    ;;
start-in-network)
    start_display
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    setsid -w wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
run)
    shift
    in_network "$@"
    ;;
stop)
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    stop_display
    stop_network
    ;;
*)
    echo "usage: wine_session.sh start|run PROGRAM [ARGUMENTS...]|stop" >&2
    exit 2
    ;;
esac
