#!/bin/sh
# Fails when a program holds Asio's thread of two kinds. Units that saw
# different Asio configurations each compile their own asio::detail::thread,
# and the linker keeps one copy of every inline function from whichever unit
# it met first: a thread started as one kind is then joined and closed by
# the other kind's code, on a number that is not its handle.
#   asio_thread_kinds.sh NM PROGRAM...
set -u
nm=$1
shift
[ $# -gt 0 ] || { echo "no programs given"; exit 1; }
status=0
for program in "$@"; do
    symbols=$("$nm" --demangle "$program") || { echo "$nm cannot read $program"; exit 1; }
    kinds=""
    for kind in win_thread posix_thread; do
        if printf '%s\n' "$symbols" | grep -q "asio::detail::$kind[^a-z_]"; then
            kinds="$kinds $kind"
        fi
    done
    echo "$(basename "$program"):${kinds:- no Asio thread}"
    case $kinds in
    *" "*" "*)
        echo "  holds both kinds of thread: its units saw different Asio configurations"
        status=1
        ;;
    esac
done
exit $status
