#!/usr/bin/env bash
# Configures a build folder once (a configured one is left as it is), with ccache when present.
# Usage: scripts/configure.sh <build-dir> <cmake arguments...>
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" "$@" "${launcher[@]}" >/dev/null
fi
