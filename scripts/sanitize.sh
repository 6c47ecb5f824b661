#!/usr/bin/env bash
# The unit tests and the fuzz target built and run under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of their own (after scripts/setup.sh has
# installed what the build needs).
# Usage: scripts/sanitize.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-sanitize"}

"$here/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# No leak check: the products are loaded and unloaded again (dlclose), and LeakSanitizer's scan
# at exit does not survive that (its tracer crashes after a passing test).
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/scripts/sanitize/ubsan.supp"
cmake --build "$build" --parallel "$(nproc)" --target vesk-tests vesk-fuzz-rig

# The whole-program runs (real-time JACK, the window) stay with the plain build.
"$here/scripts/ctest.sh" "$build" -E '^system\.'
