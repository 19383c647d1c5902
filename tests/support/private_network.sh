#!/bin/sh
# Runs a test program in a network namespace of its own whose only link is
# loopback, up: what it listens on meets nothing else on this machine (other
# tests, other test runs, a stand-in started by hand), and nothing it sends
# leaves. Root makes the namespace directly, so that the namespace tests can
# still make theirs inside it with `ip netns`. Others make it within a user
# namespace of their own, keeping their user id, and the program starts
# with none of the capabilities that bringing loopback up took.
#   private_network.sh PROGRAM [ARGUMENTS...]
set -eu
ip=$(PATH=$PATH:/usr/sbin:/sbin command -v ip) || { echo "private_network.sh: ip (iproute2) is missing" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- sh -c '"$0" link set lo up && exec "$@"' "$ip" "$@"
fi
exec unshare --user --map-current-user --keep-caps --net -- \
    sh -c '"$0" link set lo up && exec setpriv --ambient-caps=-all --inh-caps=-all -- "$@"' "$ip" "$@"
