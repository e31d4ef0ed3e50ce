#!/bin/sh
# Installs what is missing, builds, and starts Quillore.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Quillore is a desktop program and needs a display: no DISPLAY or WAYLAND_DISPLAY is set." >&2
    echo "Start it from a desktop session (or under xvfb-run)." >&2
    exit 1
fi
exec "$root/build/app/quillore"
