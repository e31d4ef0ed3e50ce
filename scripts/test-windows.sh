#!/bin/sh
# Cross-compiles the Windows-only sources that need no Qt with MinGW-w64, then runs their tests
# under Wine in a private, throw-away Wine prefix. Exits non-zero when the build or a test fails.
# Usage: scripts/test-windows.sh [build-folder]   (default: build-windows/ in the repository)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-windows"}

cmake -S "$root/tests/windows" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DHOST_QT_CFLAGS="$(pkg-config --cflags Qt6Core 2>/dev/null || true)" >/dev/null
cmake --build "$build" -j"$(nproc)"

if command -v wine64 >/dev/null 2>&1; then wine=wine64; else wine=wine; fi
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quillore-wine.XXXXXX")
cleanup() {
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
trap "exit 130" INT TERM

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# Wine turns Windows names into Unix ones through the locale's character set: under the bare
# C locale of a fresh machine a name beyond ASCII cannot be created at all.
export LC_ALL=C.UTF-8
export WINEARCH=win64
# No Mono or Gecko install prompts; the tests need neither. No display needed either.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY || true

echo "Starting a fresh Wine prefix (a few seconds)..."
wineboot --init >/dev/null 2>&1
WINEPREFIX="$prefix" wineserver -w

$wine "$build/quillore_windows_tests.exe" --gtest_color=no
