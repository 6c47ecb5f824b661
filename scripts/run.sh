#!/usr/bin/env bash
# Installs what is missing, builds, installs the VESK stand-in products into ~/.vst3, starts VESK HOST.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/setup.sh" "$build"

mkdir -p "$HOME/.vst3"
if [ -d "$build/vst3" ]; then
  for bundle in "$build"/vst3/*.vst3; do
    [ -e "$bundle" ] || continue
    rm -rf "$HOME/.vst3/$(basename "$bundle")"
    cp -R "$bundle" "$HOME/.vst3/"
  done
fi
exec "$build/vesk-host" "$@"
