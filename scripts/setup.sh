#!/usr/bin/env bash
# Installs what the build needs (once), then configures and builds.
# Usage: scripts/setup.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}

packages=(cmake g++ clang libclang-rt-14-dev pkg-config ccache
          juce-modules-source juce-tools libjack-jackd2-dev jackd2
          xvfb xauth xdotool imagemagick libgtest-dev libgmock-dev libpugixml-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${#missing[@]} packages with apt, once (a few minutes; apt's own output is hidden):"
  echo "  ${missing[*]}"
  echo "setup: reading the package lists"
  $sudo apt-get update -qq
  echo "setup: downloading and installing"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  echo "setup: packages installed"
fi

"$here/scripts/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
echo "setup: building in $build"
cmake --build "$build" --parallel "$(nproc)"
