#!/bin/bash
# The LibreOffice workers against LibreOffice's own batch and against one office per document:
#   bench/workers.sh [BUILD_DIR]
# Converts 50 .rtf and 50 .odt (made once with LibreOffice and cached) with the conversion
# driver, which runs DoItByFile for each document as the window does, the native engine first
# and the workers behind it. Baselines measured in the same run: one `soffice --convert-to`
# call for all the files (start-up included) and the engine that starts LibreOffice once per
# document (timed on BENCH_OFFICE_SAMPLE documents, default 10, and scaled). Then 500 documents
# through one run, sampling the workers' resident memory: the peak of each hundred documents
# stays flat because each worker is recycled after a few hundred documents.
# First, quillore-cli itself on 20 and on 200 .rtf -> .dotx, its second run (its workers start
# on the profiles the first run kept), with one worker and with --jobs 2, against one
# `soffice --convert-to` call on the same files with a profile already warmed; each the median
# of BENCH_ROUNDS runs (default 5).
# Settings (environment): BENCH_DOCS (documents of each kind, default 50), BENCH_MEMORY_DOCS
# (default 500; 0 leaves the memory run out), BENCH_ROUNDS, BENCH_CLI_ONLY=1 (only the
# quillore-cli figures), BENCH_CACHE (the cache folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
docs=${BENCH_DOCS:-50}
sample=${BENCH_OFFICE_SAMPLE:-10}
memoryDocs=${BENCH_MEMORY_DOCS:-500}
rounds=${BENCH_ROUNDS:-5}
cache=${BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillore-bench}

. "$root/bench/common.sh"
line() { printf '  %-52s %9s s\n' "$1" "$2"; }

if [ ! -x "$build/tools/quillore_office_convert" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORE_BUILD_GUI=OFF \
        -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" --target quillore_office_convert quillore-cli >/dev/null
convert=$build/tools/quillore_office_convert
cli=$build/src/cli/quillore-cli
[ -n "$soffice" ] || { echo "soffice not found: install LibreOffice" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# quillore-cli against LibreOffice's own batch. The workers keep their profiles in their own
# cache here, so that the user's are left alone; the first run (untimed) makes them.
cliCache=$(mktemp -d)
cliWork=$(mktemp -d)
for n in 20 200; do
    rtfs=$cache/cli-rtf-$n
    if [ ! -f "$rtfs/done" ]; then
        echo "Making $n .rtf with LibreOffice (once; cached in $rtfs)"
        rm -rf "$rtfs"; mkdir -p "$rtfs"
        write_texts "$rtfs/txt" "$n" doc
        office --convert-to rtf --outdir "$rtfs" "$rtfs"/txt/*.txt >/dev/null 2>&1
        rm -rf "$rtfs/txt"
        touch "$rtfs/done"
    fi
    fresh_rtf() { rm -rf "$cliWork/docs"; mkdir -p "$cliWork/docs"; cp "$rtfs"/*.rtf "$cliWork/docs/"; }
    # Warms the office's files, the batch's profile and the workers' profiles.
    fresh_rtf; office --convert-to 'dotx:MS Word 2007 XML Template' --outdir "$cliWork/out" "$cliWork"/docs/doc1.rtf >/dev/null 2>&1
    fresh_rtf; XDG_CACHE_HOME=$cliCache "$cli" convert --to dotx --jobs 2 --quiet "$cliWork/docs" >/dev/null
    batch=(); one=(); two=()
    for ((r = 0; r < rounds; r++)); do
        fresh_rtf; rm -rf "$cliWork/out"
        t0=$(now); office --convert-to 'dotx:MS Word 2007 XML Template' --outdir "$cliWork/out" "$cliWork"/docs/*.rtf >/dev/null 2>&1; t1=$(now)
        [ "$(ls "$cliWork"/out/*.dotx | wc -l)" -eq "$n" ] || { echo "batch: not every template was written" >&2; exit 1; }
        batch+=("$(secs "$t0" "$t1")")
        for jobs in 1 2; do
            fresh_rtf
            t0=$(now); XDG_CACHE_HOME=$cliCache "$cli" convert --to dotx --jobs "$jobs" --quiet "$cliWork/docs" >/dev/null; t1=$(now)
            [ "$(ls "$cliWork"/docs/*.dotx | wc -l)" -eq "$n" ] || { echo "quillore-cli: not every template was written" >&2; exit 1; }
            if [ "$jobs" = 1 ]; then one+=("$(secs "$t0" "$t1")"); else two+=("$(secs "$t0" "$t1")"); fi
        done
    done
    b=$(printf '%s\n' "${batch[@]}" | median)
    o=$(printf '%s\n' "${one[@]}" | median)
    w=$(printf '%s\n' "${two[@]}" | median)
    echo "quillore-cli convert --to dotx on $n .rtf, second run, medians of $rounds:"
    line "LibreOffice batch (one soffice --convert-to call, warm)" "$b"
    line "quillore-cli, one worker" "$o"
    line "quillore-cli --jobs 2" "$w"
    if [ "$n" = 20 ]; then target1="<= 1.3"; else target1="<= 1.0"; fi
    echo "    one worker / LibreOffice batch:              $(awk -v a="$o" -v b="$b" 'BEGIN { printf "%.2f", a / b }') x   (target $target1)"
    echo "    --jobs 2 / LibreOffice batch:                $(awk -v a="$w" -v b="$b" 'BEGIN { printf "%.2f", a / b }') x$([ "$n" = 200 ] && echo '   (target <= 0.65)')"
done
rm -rf "$cliCache" "$cliWork"
[ "${BENCH_CLI_ONLY:-0}" = 1 ] && exit 0
echo

set_dir=$cache/office-docs-$docs
if [ ! -f "$set_dir/done" ]; then
    echo "Making $docs .rtf and $docs .odt with LibreOffice (once; cached in $set_dir)"
    rm -rf "$set_dir"
    mkdir -p "$set_dir/rtf" "$set_dir/odt"
    write_texts "$set_dir/txt" "$docs" doc
    office --convert-to rtf --outdir "$set_dir/rtf" "$set_dir"/txt/*.txt >/dev/null 2>&1
    office --convert-to odt --outdir "$set_dir/odt" "$set_dir"/txt/*.txt >/dev/null 2>&1
    touch "$set_dir/done"
fi
work=$(mktemp -d)
sampler=
trap '[ -n "$sampler" ] && kill "$sampler" 2>/dev/null; rm -rf "$work"' EXIT
# The .odt get names of their own, so that no two documents make the same template.
fresh() {
    rm -rf "$work/$1"; mkdir -p "$work/$1"; cp "$set_dir"/rtf/*.rtf "$work/$1/"
    for f in "$set_dir"/odt/*.odt; do cp "$f" "$work/$1/odt-$(basename "$f")"; done
}
total=$((2 * docs))

echo "LibreOffice workers: $total documents ($docs .rtf, $docs .odt -> .dot) on $(nproc) cores"
# Untimed: warms the office's files and the batch's profile.
fresh warm
office --convert-to 'dot:MS Word 97 Vorlage' --outdir "$work/warm" "$work"/warm/doc1.rtf >/dev/null 2>&1
"$convert" "$work"/warm/doc2.rtf >/dev/null

fresh batch
t0=$(now)
office --convert-to 'dot:MS Word 97 Vorlage' --outdir "$work/batch" "$work"/batch/*.rtf "$work"/batch/*.odt >/dev/null 2>&1
t1=$(now)
batchTime=$(secs "$t0" "$t1")
line "LibreOffice batch (one soffice --convert-to call)" "$batchTime"

fresh workers
t0=$(now)
"$convert" "$work"/workers/*.rtf "$work"/workers/*.odt >/dev/null
t1=$(now)
workersTime=$(secs "$t0" "$t1")
for d in batch workers; do
    [ "$(ls "$work/$d"/*.dot | wc -l)" -eq "$total" ] || { echo "$d: not every template was written" >&2; exit 1; }
done
line "Quillore, DoItByFile per document (workers)" "$workersTime"

fresh single
half=$(( (sample + 1) / 2 ))
list=$( (ls "$work"/single/*.rtf | head -n "$half"; ls "$work"/single/*.odt | head -n "$half") )
t0=$(now)
# shellcheck disable=SC2086
"$convert" --per-document $list >/dev/null
t1=$(now)
sampleTime=$(secs "$t0" "$t1")
singleTime=$(awk -v t="$sampleTime" -v n="$((2 * half))" -v all="$total" 'BEGIN { printf "%.3f", t / n * all }')
line "Quillore, one LibreOffice per document" "$singleTime"
printf '    (measured on %d documents: %s s, %.3f s a document)\n' "$((2 * half))" "$sampleTime" \
    "$(awk -v t="$sampleTime" -v n="$((2 * half))" 'BEGIN { print t / n }')"
echo "  Ratios:"
echo "    workers / LibreOffice batch:                 $(ratio "$workersTime" "$batchTime") x   (target <= 2)"
echo "    one office per document / workers:           $(ratio "$singleTime" "$workersTime") x   (target >= 10)"

[ "$memoryDocs" -gt 0 ] || exit 0
# Memory over a long run: the sum of the workers' resident memory, sampled every 0.2 s, its
# peak reported for each hundred documents converted.
echo
echo "Workers' peak resident memory over $memoryDocs documents (one run)"
mkdir -p "$work/memory"
for ((i = 0; i < memoryDocs; i++)); do
    n=$((i % docs + 1))
    if ((i % 2)); then cp "$set_dir/odt/doc$n.odt" "$work/memory/m$i.odt"; else cp "$set_dir/rtf/doc$n.rtf" "$work/memory/m$i.rtf"; fi
done
progress=$work/progress
: > "$progress"
samples=$work/samples
: > "$samples"
(cd "$work/memory" && ls | sort -t m -k 2 -n | sed "s|^|$work/memory/|") > "$work/list"
mapfile -t memoryList < "$work/list"
"$convert" "${memoryList[@]}" > "$progress" &
runPid=$!
(
    while kill -0 "$runPid" 2>/dev/null; do
        kb=0
        for cmdline in $(grep -l -a "pipe,name=quillore-$runPid-" /proc/[0-9]*/cmdline 2>/dev/null); do
            rss=$(awk '/VmRSS/ { print $2 }' "${cmdline%/cmdline}/status" 2>/dev/null || true)
            kb=$((kb + ${rss:-0}))
        done
        echo "$(wc -l < "$progress") $kb" >> "$samples"
        sleep 0.2
    done
) &
sampler=$!
wait "$runPid"
wait "$sampler" || true
sampler=
# Samples taken after the last document are left out.
awk -v step=100 -v n="$memoryDocs" '$1 < n { bucket = int($1 / step); if ($2 > peak[bucket]) peak[bucket] = $2; if (bucket > last) last = bucket }
    END { for (b = 0; b <= last; b++) if (b in peak) printf "    documents %4d-%4d: peak %6.1f MiB\n", b * step, b * step + step - 1, peak[b] / 1024;
          # The first hundred holds the first start on a new profile; the second is the baseline.
          if (peak[1] > 0) printf "  Ratio:\n    last hundred peak / second hundred peak:     %.2f x   (flat: near 1)\n", peak[last] / peak[1] }' "$samples"
