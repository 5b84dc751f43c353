#!/bin/sh
# Runs a test binary inside a network namespace of its own: loopback up with
# multicast and the multicast route on it, so that no packet leaves the
# namespace. Exit code 77 tells CTest that the tests were skipped.
if [ "$#" -lt 1 ]; then
    echo "usage: $0 <test binary> [arguments]" >&2
    exit 2
fi
if [ "$(id -u)" != "0" ]; then
    echo "SKIPPED: network-namespace tests need root (unshare -n)"
    exit 77
fi
if ! command -v unshare >/dev/null 2>&1 || ! command -v ip >/dev/null 2>&1; then
    echo "SKIPPED: unshare or ip (iproute2) is not installed"
    exit 77
fi
if ! unshare -n true 2>/dev/null; then
    echo "SKIPPED: cannot create a network namespace here (unshare -n failed)"
    exit 77
fi
# The tests refuse to run unless they see a namespace other than this one.
ONDEX_OUTER_NETNS=$(readlink /proc/self/ns/net)
export ONDEX_OUTER_NETNS
exec unshare -n sh -c '
    set -e
    ip link set lo up
    ip link set lo multicast on
    ip route add 239.0.0.0/8 dev lo
    exec "$@"
' run-in-netns "$@"
