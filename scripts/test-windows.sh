#!/bin/sh
# Builds Quillore for Windows (scripts/build-windows.sh: Qt for Windows from the cache or built
# first, both programs, their tests, the zip and the installer in build-windows/) and proves it
# under Wine: the logic, window and Windows tests built for Windows, the real programs driven
# end to end with a stand-in for Word, and the packages installed, run and uninstalled. Each
# part runs in a Wine prefix of its own that is removed afterwards.
# Exits non-zero when the build or any test fails.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"

"$root/scripts/build-windows.sh"

# The tests of logic and of the window need no display: Qt draws them offscreen. The end-to-end
# and package tests make sessions of their own.
. "$root/tests/windows/wine-session.sh"
unset DISPLAY || true
wine_session
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
