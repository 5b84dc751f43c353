#!/usr/bin/env bash
# Builds Ondex as a subdirectory of a host's tree (tests/install/subdirectory)
# with the tiny host, the example host and the all-modules host, and runs
# them.
#
#   run-subdirectory-test.sh <source dir>
set -euo pipefail
source=$1
work=$(mktemp -d /tmp/ondex-subdirectory-XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake -S "$source/tests/install/subdirectory" -B "$work" -DONDEX_SOURCE_DIR="$source" >/dev/null
cmake --build "$work" -j 4 >/dev/null
"$work/ondex_tiny_host" "$source/examples/config"
"$work/ondex_all_modules_host" "$source/tests/install/host/config"
status=0
"$work/ondex_example_host" "$source/examples/config" frob 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "subdirectory test: the example host answered $status to a bad argument" >&2; exit 1; }
echo "subdirectory test: passed"
