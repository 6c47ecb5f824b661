#!/usr/bin/env bash
# Installs what is missing, builds, runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/setup.sh" "$build"

"$here/scripts/ctest.sh" "$build"
