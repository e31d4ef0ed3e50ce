#!/bin/sh
# Builds the libFuzzer targets of the native parsers with clang and runs each for a while.
#   bench/fuzz.sh [SECONDS] [cfb|ooxml|contenttypes|quickxml ...]   (default: 60 seconds, every
#   target)
# Findings (crash-*, timeout-*, leak-*) land in the work folder, $FUZZ_DIR or build-fuzz/.
# Exits 77 (skipped) when clang or its fuzzer runtime is missing.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-cfb ooxml contenttypes quickxml}
work=${FUZZ_DIR:-$root/build-fuzz}
cxx=${FUZZ_CXX:-clang++}
corpus=${QUILLORE_CORPUS:-$root/../shared/corpus}

if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "fuzz: $cxx not found; install clang (scripts/install-deps.sh)" >&2
    exit 77
fi
mkdir -p "$work"
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    > "$work/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer "$work/probe.cpp" -o "$work/probe" 2>/dev/null; then
    echo "fuzz: $cxx cannot link libFuzzer (install libclang-rt-dev)" >&2
    exit 77
fi

flags="-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$root/src"
native=$root/src/conversion/native
package="$native/OoxmlPackage.cpp $native/PackageXml.cpp $native/QuickXml.cpp $native/ZipMemorySource.cpp $native/DeflatedPart.cpp"
status=0
for t in $targets; do
    case $t in
        cfb)
            sources="$root/bench/fuzz/CompoundFileFuzzer.cpp $native/CompoundFile.cpp"
            libs=""
            seeds="doc dot DOC docm wri" ;;
        ooxml)
            sources="$root/bench/fuzz/OoxmlPackageFuzzer.cpp $package"
            libs=$(pkg-config --cflags --libs libzip zlib libxml-2.0 Qt6Core)
            seeds="docx dotx docm dotm odt" ;;
        contenttypes)
            sources="$root/bench/fuzz/ContentTypesFuzzer.cpp $native/PackageXml.cpp $native/QuickXml.cpp"
            libs=$(pkg-config --cflags --libs libxml-2.0)
            seeds="" ;;
        quickxml)
            sources="$root/bench/fuzz/QuickXmlFuzzer.cpp $native/PackageXml.cpp $native/QuickXml.cpp"
            libs=$(pkg-config --cflags --libs libxml-2.0)
            seeds="" ;;
        *) echo "fuzz: unknown target $t" >&2; exit 2 ;;
    esac
    echo "fuzz: building $t"
    # shellcheck disable=SC2086
    "$cxx" $flags $sources $libs -o "$work/$t-fuzzer"
    mkdir -p "$work/$t-corpus" "$work/$t-seeds" "$work/$t-findings"
    if [ -d "$root/bench/fuzz/$t-seeds" ]; then cp "$root/bench/fuzz/$t-seeds"/* "$work/$t-seeds/"; fi
    if [ -d "$corpus" ]; then
        for ext in $seeds; do
            for f in "$corpus"/*."$ext"; do [ -f "$f" ] && cp "$f" "$work/$t-seeds/"; done
        done
    fi
    echo "fuzz: running $t for $seconds s"
    if ! "$work/$t-fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/$t-findings/" \
        "$work/$t-corpus" "$work/$t-seeds" > "$work/$t.log" 2>&1; then
        echo "fuzz: $t found a problem; see $work/$t.log and $work/$t-findings/" >&2
        tail -n 40 "$work/$t.log" >&2
        status=1
    else
        grep -E "stat::number_of_executed_units|cov:" "$work/$t.log" | tail -n 2
    fi
done
exit $status
