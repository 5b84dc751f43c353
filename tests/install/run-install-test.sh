#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what a host
# sees there: only public headers, each compiling on its own; no internal
# function exported; a tiny host built with find_package(ondex) and one built
# with pkg-config, both run.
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
done < <(find "$include" -name '*.h' | sort)
# Internal functions are not exported; the host API is.
exported=$(nm -D --defined-only -C "$lib/libondex.so")
for internal in GenericCP_ProcessEvent GenericCP_QueueDeviceRequest ILibWebClient_CancelRequest ILibParseXML; do
  if grep -qF " $internal(" <<<"$exported"; then fail "internal function $internal exported"; fi
done
for public in zoLog_SetLevel ILibLifeTime_AddEx UPnPStack::start UPnPCommand::UPnPCommand; do
  grep -qF " $public(" <<<"$exported" || fail "public function $public not exported"
done

config=$source/examples/config
# find_package(ondex).
cmake -S "$source/tests/install/host" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
"$work/cmake-host/ondex_tiny_host" "$config"
# pkg-config ondex.
pc_dir=$(dirname "$(find "$prefix" -name ondex.pc | head -n 1)")
# shellcheck disable=SC2046
g++ -std=c++17 -o "$work/pc-host" "$source/tests/install/host/Host.cpp" \
  $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs ondex) -Wl,-rpath,"$lib"
"$work/pc-host" "$config"
echo "install test: passed"
