#!/usr/bin/env bash
# The unit tests built with GCC in Release (what `cmake -S . -B build` gives on Debian, whose
# default compiler is GCC; the other scripts build with Clang) in a build folder of their own,
# after scripts/setup.sh has installed what the build needs, and run. A fault that one
# compiler's build hides shows in the other's.
# Usage: scripts/gcc.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-gcc"}

"$here/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
cmake --build "$build" --parallel "$(nproc)" --target vesk-tests vesk-alloc-tests

# The whole-program runs (real-time JACK, the window) stay with the plain build.
"$here/scripts/ctest.sh" "$build" -E '^system\.'
