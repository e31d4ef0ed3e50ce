#!/bin/sh
# Installs what is missing, then configures and builds Quillore in build/.
#   BUILD_TYPE=...     the CMake build type (default RelWithDebInfo: optimised, with debugging
#                      information, which the package strips)
#   BUILD_TESTING=OFF  builds only the programs, as the package needs them, without the tests
#                      (default ON)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
type=${BUILD_TYPE:-RelWithDebInfo}
testing=${BUILD_TESTING:-ON}
echo "Building Quillore in $root/build: $type, tests $testing"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DBUILD_TESTING="$testing" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
