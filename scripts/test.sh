#!/bin/sh
# Installs what is missing, builds, and runs every test headless.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
BUILD_TESTING=ON "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")
# The same programs built for Windows (Qt for Windows is built once into a cache outside the
# clone), their tests, the window driven end to end and the packages, under Wine.
"$root/scripts/test-windows.sh"
