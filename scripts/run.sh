#!/bin/sh
# Installs what is missing, builds the programs (without the tests), and starts Quillore.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_TESTING=${BUILD_TESTING:-OFF} "$root/scripts/build.sh"
exec "$root/build/app/quillore" "$@"
