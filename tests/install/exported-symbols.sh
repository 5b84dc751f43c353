#!/usr/bin/env bash
# The symbols the shared library exports, demangled, one a line, sorted.
#
#   exported-symbols.sh <libondex.so>
set -euo pipefail
nm -D --defined-only -C "$1" | sed -E 's/^[0-9a-f]+ [A-Za-z] //' | LC_ALL=C sort -u
