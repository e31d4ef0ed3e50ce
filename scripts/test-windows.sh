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

prefix=$(mktemp -d "${TMPDIR:-/tmp}/quillore-wine.XXXXXX")
cleanup() {
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
trap "exit 130" INT TERM
# The tests of logic and of the window need no display: Qt draws them offscreen.
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY || true
# The Wine server and its services start here, apart from CTest: started by the first test,
# they kept its output open, and CTest waited on it long after the test had ended.
wineserver -p </dev/null >/dev/null 2>&1
wineboot --init </dev/null >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
