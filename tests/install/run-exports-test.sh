#!/usr/bin/env bash
# Checks that only installed headers (cmake/OndexPublicHeaders.cmake) mark
# declarations ONDEX_API, and compares the shared library's exports with the
# checked-in list of the installed API (tests/install/exports.txt). A new or lost export fails until
# the list is regenerated on purpose with scripts/update-exports.
#
#   run-exports-test.sh <libondex.so> <list> <sanitized: 0 or 1>
set -euo pipefail
if [ "${3:-0}" != 0 ]; then
  echo "exports test: skipped in a sanitizer build (instrumentation changes what is emitted)"
  exit 77
fi
here=$(dirname "$0")
source=$(cd "$here/../.." && pwd)
# Only installed headers mark declarations ONDEX_API.
installed=$(grep -oE '^ +[A-Za-z][^ )]*\.h' "$source/cmake/OndexPublicHeaders.cmake" | sed 's/^ *//' | sort)
marked=$(cd "$source" && grep -rlw ONDEX_API --include='*.h' UPnP platform zo zoltStreaming | sort)
stray=$(comm -13 <(echo "$installed") <(echo "$marked"))
if [ -n "$stray" ]; then
  echo "exports test: headers that are not installed mark declarations ONDEX_API:" >&2
  echo "$stray" >&2
  exit 1
fi
if ! diff -u "$2" <("$here/exported-symbols.sh" "$1") >&2; then
  echo "exports test: the exports differ from $2 ('+' new, '-' gone); when on purpose, run" \
       "scripts/update-exports <build dir>" >&2
  exit 1
fi
echo "exports test: $(wc -l <"$2") symbols, as listed"
