#!/bin/sh
# The wine server of the Windows tests, in the prefix that WINEPREFIX names.
#   start: a persistent server, with the prefix created or updated and wine's
#          own service processes running, so the tests start only programs
#   stop:  ends the server and every wine process of the prefix
# Both are detached from the caller's output: a wine process started by a
# test would otherwise start the server and those services itself, and they
# would hold the test's output open long after it ended.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"

case "${1:-}" in
start)
    # A server left by an interrupted run would refuse a second one.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    setsid -w wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: wine_session.sh start|stop" >&2
    exit 2
    ;;
esac
