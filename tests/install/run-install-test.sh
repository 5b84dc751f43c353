#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what a host
# sees there: only public headers, each compiling on its own and defining no
# helper macro of the library's generated tables; no internal function
# exported; the tiny host, the example host (examples/ExampleHost.cpp, as it
# is) and the all-modules host built with find_package(ondex) and with
# pkg-config, and run.
#
#   run-install-test.sh <build dir> <source dir> <sanitized: 0 or 1>
set -euo pipefail
build=$1
source=$2
if [ "${3:-0}" != 0 ]; then
  echo "install test: skipped in a sanitizer build (a plain host cannot load an instrumented library)"
  exit 77
fi
work=$(mktemp -d /tmp/ondex-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
include=$prefix/include/ondex
lib=$(dirname "$(find "$prefix" -name 'libondex.so' | head -n 1)")

fail() { echo "install test: $*" >&2; exit 1; }

# Private headers stay out.
for private in GenericCP_Internal.h GenericCP.h ILibWebClient.h ILibWebServer.h ILibHashTree.h; do
  if [ -n "$(find "$include" -name "$private")" ]; then fail "private header $private installed"; fi
done
# Every installed header compiles alone.
while IFS= read -r header; do
  rel=${header#"$include"/}
  echo "#include \"$rel\"" | g++ -std=c++17 -fsyntax-only -Wall -Wextra -I"$include" -x c++ - ||
    fail "$rel does not compile on its own"
  leaked=$(echo "#include \"$rel\"" | g++ -std=c++17 -E -dM -I"$include" -x c++ - | grep -o 'ONDEX_SRS_[A-Za-z0-9_]*' | head -n 1 || true)
  [ -z "$leaked" ] || fail "$rel defines $leaked"
done < <(find "$include" -name '*.h' | sort)
# One translation unit with every installed header, for the all-modules host.
mkdir -p "$work/generated"
(cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort | sed 's|.*|#include "&"|') >"$work/generated/OndexAllHeaders.h"
# Internal functions are not exported; the host API is.
exported=$(nm -D --defined-only -C "$lib/libondex.so")
for internal in GenericCP_ProcessEvent GenericCP_QueueDeviceRequest ILibWebClient_CancelRequest ILibParseXML; do
  if grep -qF " $internal(" <<<"$exported"; then fail "internal function $internal exported"; fi
done
for public in zoLog_SetLevel ILibLifeTime_AddEx UPnPStack::start UPnPCommand::UPnPCommand; do
  grep -qF " $public(" <<<"$exported" || fail "public function $public not exported"
done

config=$source/examples/config
# Runs the three hosts of one build: the example host only up to its argument
# check (exit 2), the others through a stack start and stop.
run_hosts() {
  "$1/ondex_tiny_host" "$config"
  "$1/ondex_all_modules_host" "$source/tests/install/host/config"
  status=0
  "$1/ondex_example_host" "$config" frob 2>/dev/null || status=$?
  [ "$status" = 2 ] || fail "$1/ondex_example_host answered $status to a bad argument, not 2"
}
# find_package(ondex).
cmake -S "$source/tests/install/host" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" \
  -DONDEX_EXAMPLE_SOURCE="$source/examples/ExampleHost.cpp" -DONDEX_ALL_HEADERS_DIR="$work/generated" >/dev/null
cmake --build "$work/cmake-host" -j 4 >/dev/null
run_hosts "$work/cmake-host"
# pkg-config ondex.
pc_dir=$(dirname "$(find "$prefix" -name ondex.pc | head -n 1)")
mkdir -p "$work/pc"
read -r -a pc_flags <<<"$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs ondex)"
pc_build() {
  g++ -std=c++17 -o "$work/pc/$1" "$2" "${@:3}" "${pc_flags[@]}" -Wl,-rpath,"$lib"
}
pc_build ondex_tiny_host "$source/tests/install/host/Host.cpp" &
pc_build ondex_example_host "$source/examples/ExampleHost.cpp" &
pc_build ondex_all_modules_host "$source/tests/install/host/AllModulesHost.cpp" -I"$work/generated" &
for job in $(jobs -p); do wait "$job" || fail "a pkg-config host does not build"; done
run_hosts "$work/pc"
echo "install test: passed"
