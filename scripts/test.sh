#!/bin/sh
# Installs what is missing, builds, and runs every test headless.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
BUILD_TESTING=ON "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure -j"$(nproc)"
# scripts/test-windows.sh runs the same programs built for Windows under Wine; it joins this
# command once its tests never hang (they did, now and then, waiting on Wine).
