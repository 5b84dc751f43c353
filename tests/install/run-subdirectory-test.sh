#!/usr/bin/env bash
# Builds Ondex as a subdirectory of a host's tree (tests/install/subdirectory)
# and runs the tiny host linked with it.
#
#   run-subdirectory-test.sh <source dir>
set -euo pipefail
source=$1
work=$(mktemp -d /tmp/ondex-subdirectory-XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake -S "$source/tests/install/subdirectory" -B "$work" -DONDEX_SOURCE_DIR="$source" >/dev/null
cmake --build "$work" -j 4 >/dev/null
"$work/ondex_tiny_host" "$source/examples/config"
echo "subdirectory test: passed"
