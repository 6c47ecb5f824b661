#!/usr/bin/env bash
# Runs CTest in a build folder, under Xvfb when there is no display.
# Usage: scripts/ctest.sh <build-dir> [ctest arguments...]
set -euo pipefail
build=$1
shift
run=(ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x800x24" "${run[@]}"
else
  "${run[@]}"
fi
