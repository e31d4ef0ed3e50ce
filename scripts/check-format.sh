#!/bin/sh
# Fails when a C++ file of the tree differs from what clang-format (Debian 12's, 14) makes of it.
# With --fix, formats the files in place instead.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src app tools tests bench -name '*.cpp' -o -name '*.h')
if [ "${1:-}" = "--fix" ]; then
    echo "$files" | xargs clang-format -i
    exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! echo "$files" | xargs clang-format --dry-run --Werror >/dev/null 2>"$report"; then
    grep -o '^[^:]*:[0-9]*' "$report" | sort -u | head -40 >&2
    echo "Formatting differs from .clang-format; run scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "Formatting: clean"
