#!/bin/sh
# Builds Quillore for 64-bit Windows on Debian with MinGW-w64: Qt and libzip for Windows come from
# the cache that scripts/build-windows-deps.sh fills (the first run builds them, which takes a
# while), then both programs and their tests are built in build-windows/ (the preset
# windows-cross), and the portable zip and the installer are made there:
#   build-windows/quillore-<version>-win64.zip
#   build-windows/quillore-<version>-win64-setup.exe
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"

if ! command -v makensis >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends nsis
fi

QUILLORE_WINDOWS_PREFIX=$("$root/scripts/build-windows-deps.sh" | tail -n 1)
export QUILLORE_WINDOWS_PREFIX

cd "$root"
cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross -j"${QUILLORE_JOBS:-$(nproc)}"

# Packages of an earlier version would be taken for this one's.
rm -f "$build"/quillore-*-win64.zip "$build"/quillore-*-win64-setup.exe
(cd "$build" && cpack)
for package in "$build"/quillore-*-win64.zip "$build"/quillore-*-win64-setup.exe; do
    [ -f "$package" ] || { echo "Not made: $package" >&2; exit 1; }
    echo "Made $package"
done
