#!/bin/bash
# Benchmarks anyone can run:  bench/run.sh
#   Conversion: a few hundred .doc and .docx (made once with LibreOffice and cached) turned
#   into templates by the native engine, by LibreOffice started once per document (the
#   office engine's way), by LibreOffice's own batch (one soffice call for all), and copied
#   with cp (the physical limit).
#   Discovery: a tree of 100,000 files in 10,000 folders added to the real list view by "Add
#   All Word Doc Files In Folder" (the real command, for "doc" and for "*"), against find with
#   the same name test.
#   Job list: 100,000 rows added to the real list view (offscreen), one IsInList, every row
#   read back; times and peak memory against a plain QStringList of the same paths.
#   Command line: quillore-cli convert on 1,000 .doc (--to dot) and 1,000 .docx (--to dotx)
#   against cp of the same files; on 100 .rtf with --jobs 2 against one soffice --convert-to
#   call for all of them, per document.
#   Batch run: 1,000 .doc turned into .dot by the real window's batch run (offscreen) against
#   the bare native engine on the same files.
# Settings (environment): BENCH_DOCS (documents of each kind, default 150),
# BENCH_OFFICE_SAMPLE (documents converted one soffice per document, default 10),
# BENCH_FOLDERS / BENCH_FILES_PER_FOLDER (default 10000 / 10), BENCH_CACHE (the cache folder),
# BENCH_ROWS (job list rows, default 100000), BENCH_CLI_DOCS / BENCH_CLI_RTF (default 1000 / 100),
# BENCH_BATCH (batch run documents, default 1000),
# BENCH_SKIP (words: conversion, discovery, joblist, cli, batch). Conversion runs are the median of
# five, discovery and batch runs the best of three, command-line native runs the best of five.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
docs=${BENCH_DOCS:-150}
sample=${BENCH_OFFICE_SAMPLE:-10}
folders=${BENCH_FOLDERS:-10000}
perFolder=${BENCH_FILES_PER_FOLDER:-10}
cache=${BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillore-bench}
skip=${BENCH_SKIP:-}
rows=${BENCH_ROWS:-100000}
batchDocs=${BENCH_BATCH:-1000}
build=$root/build-bench

. "$root/bench/common.sh"
line() { printf '  %-46s %10s s\n' "$1" "$2"; }
# A measure's median elapsed and processor time:  both LABEL NAME
both() { printf '  %-46s %10s s   (processor %s s)\n' "$1" "$(med "$2")" "$(cpu "$2")"; }

echo "Quillore benchmarks on $(uname -sm), $(nproc) cores, $(awk '/model name/ { $1=$2=$3=""; print; exit }' /proc/cpuinfo | sed 's/^ *//')"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORE_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target quillore_native_convert quillore_discovery_scan quillore-cli >/dev/null
native=$build/tools/quillore_native_convert
scan=$build/tools/quillore_discovery_scan
cli=$build/src/cli/quillore-cli


if [[ " $skip " != *" conversion "* ]]; then
    [ -n "$soffice" ] || { echo "soffice not found: install LibreOffice" >&2; exit 1; }
    set_dir=$cache/docs-$docs
    if [ ! -f "$set_dir/done" ]; then
        echo "Making $docs .doc and $docs .docx with LibreOffice (once; cached in $set_dir)"
        rm -rf "$set_dir"
        mkdir -p "$set_dir/doc" "$set_dir/docx"
        write_texts "$set_dir/txt" "$docs" doc
        office --convert-to doc --outdir "$set_dir/doc" "$set_dir"/txt/*.txt >/dev/null 2>&1
        office --convert-to docx --outdir "$set_dir/docx" "$set_dir"/txt/*.txt >/dev/null 2>&1
        [ "$(ls "$set_dir/doc" | wc -l)" -eq "$docs" ] && [ "$(ls "$set_dir/docx" | wc -l)" -eq "$docs" ] \
            || { echo "LibreOffice did not make every document" >&2; exit 1; }
        touch "$set_dir/done"
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    fresh() { rm -rf "$work/$1"; mkdir -p "$work/$1"; cp "$set_dir"/doc/*.doc "$set_dir"/docx/*.docx "$work/$1/"; sync; }
    total=$((2 * docs))
    echo
    echo "Conversion of $total documents ($docs .doc -> .dot, $docs .docx -> .dotx)"

    # Quick runs: the median of five, after one untimed run that warms the programs' files.
    # The native engine checks every zip entry's checksum and every XML part, and flushes its
    # templates to the disk before it ends; each kind against cp of the same files. It converts
    # on every core, as quillore-cli does; the processor time shows what that costs in all.
    median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
    # Elapsed and processor time (user + system) of one command: on a machine that other work
    # shares, the processor time says far more steadily what the command itself costs.
    timed() {
        local TIMEFORMAT='%3R %3U %3S'
        { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
    }
    declare -A times cpus
    for round in 0 1 2 3 4 5; do
        for kind in doc docx; do
            fresh cp; rm -rf "$work/cp-out"; mkdir -p "$work/cp-out"
            read -r w c < <(timed cp "$work"/cp/*."$kind" "$work/cp-out/")
            [ "$round" -gt 0 ] && times[cp_$kind]+=" $w" && cpus[cp_$kind]+=" $c"
            fresh native
            read -r w c < <(timed "$native" auto --beside "$work"/native/*."$kind")
            [ "$round" -gt 0 ] && times[native_$kind]+=" $w" && cpus[native_$kind]+=" $c"
            fresh native
            read -r w c < <(timed "$native" --no-flush auto --beside "$work"/native/*."$kind")
            [ "$round" -gt 0 ] && times[unflushed_$kind]+=" $w" && cpus[unflushed_$kind]+=" $c"
        done
    done
    # The median of each measure, by name.
    med() { median ${times[$1]}; }
    cpu() { median ${cpus[$1]}; }
    nativeTime=$(awk -v a="$(med native_doc)" -v b="$(med native_docx)" 'BEGIN { printf "%.3f", a + b }')
    for kind in doc docx; do
        both "cp of $docs .$kind" cp_$kind
        both "native engine on $docs .$kind" native_$kind
        echo "    (native runs:${times[native_$kind]}; cp runs:${times[cp_$kind]})"
        both "native engine on $docs .$kind, unflushed" unflushed_$kind
    done
    [ "$(ls "$work"/native/*.dotx | wc -l)" -eq "$docs" ] \
        || { echo "the native engine did not write every template" >&2; exit 1; }

    fresh batch
    t0=$(now)
    office --convert-to 'dot:MS Word 97 Vorlage' --outdir "$work/batch" "$work"/batch/*.doc >/dev/null 2>&1
    office --convert-to 'dotx:MS Word 2007 XML Template' --outdir "$work/batch" "$work"/batch/*.docx >/dev/null 2>&1
    t1=$(now)
    batchTime=$(secs "$t0" "$t1"); line "LibreOffice batch (one soffice per format)" "$batchTime"

    fresh single
    half=$(( (sample + 1) / 2 ))
    t0=$(now)
    for f in $(ls "$work"/single/*.doc | head -n "$half"); do
        office --convert-to 'dot:MS Word 97 Vorlage' --outdir "$work/single" "$f" >/dev/null 2>&1
    done
    for f in $(ls "$work"/single/*.docx | head -n "$half"); do
        office --convert-to 'dotx:MS Word 2007 XML Template' --outdir "$work/single" "$f" >/dev/null 2>&1
    done
    t1=$(now)
    sampleTime=$(secs "$t0" "$t1")
    singleTime=$(awk -v t="$sampleTime" -v n="$((2 * half))" -v all="$total" 'BEGIN { printf "%.3f", t / n * all }')
    line "office engine, one soffice per document" "$singleTime"
    printf '    (measured on %d documents: %s s, %.3f s a document)\n' "$((2 * half))" "$sampleTime" \
        "$(awk -v t="$sampleTime" -v n="$((2 * half))" 'BEGIN { print t / n }')"

    echo "  Ratios:"
    echo "    LibreOffice batch / native:            $(ratio "$batchTime" "$nativeTime") x   (target >= 100)"
    echo "    office per document / native:          $(ratio "$singleTime" "$nativeTime") x"
    echo "    native / cp, .doc -> .dot:             $(ratio "$(med native_doc)" "$(med cp_doc)") x ($(ratio "$(cpu native_doc)" "$(cpu cp_doc)") x)   (target <= 2)"
    echo "    native / cp, .docx -> .dotx:           $(ratio "$(med native_docx)" "$(med cp_docx)") x ($(ratio "$(cpu native_docx)" "$(cpu cp_docx)") x)   (target <= 4)"
    echo "    native unflushed / cp, .doc:           $(ratio "$(med unflushed_doc)" "$(med cp_doc)") x ($(ratio "$(cpu unflushed_doc)" "$(cpu cp_doc)") x)"
    echo "    native unflushed / cp, .docx:          $(ratio "$(med unflushed_docx)" "$(med cp_docx)") x ($(ratio "$(cpu unflushed_docx)" "$(cpu cp_docx)") x)"
    echo "    (elapsed; processor time in brackets)"
fi

if [[ " $skip " != *" discovery "* ]]; then
    tree=$cache/tree-$folders-$perFolder
    if [ ! -f "$tree.done" ]; then
        echo
        echo "Making $((folders * perFolder)) files in $folders folders (once; cached in $tree)"
        rm -rf "$tree"
        "$scan" --make "$tree" "$folders" "$perFolder"
        touch "$tree.done"
    fi
    # The command runs in the real window's list view, which the other benchmarks' build
    # leaves out.
    guiBuild=$root/build-bench-gui
    cmake -S "$root" -B "$guiBuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORE_BUILD_GUI=ON \
        -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$guiBuild" --target quillore_addfolder_bench >/dev/null
    addFolder=$guiBuild/bench/quillore_addfolder_bench
    echo
    echo "Discovery among $((folders * perFolder)) files in $folders folders (warm cache):"
    echo "\"Add All Word Doc Files In Folder\" through the real command into the real list view"
    best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
    ratio2() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "inf"; else printf "%.2f", a / b }'; }
    found=$(mktemp)
    # The elapsed and the processor time (user + system) of one run of find; its list goes to
    # $found.
    timedFind() {
        local TIMEFORMAT='%3R %3U %3S'
        { time find "$@" >"$found"; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
    }
    # Best of five rounds, after one untimed round; each round times all four, so a burst of
    # load on the machine hits the baselines as often as the command. The processor times
    # are shown beside: they depend far less on what else the machine runs.
    declare -A wall cpu
    for round in 0 1 2 3 4 5; do
        read -r w c < <(timedFind "$tree" -type f -iname '*.doc')
        findDocCount=$(wc -l <"$found")
        [ "$round" -gt 0 ] && wall[findDoc]=$(best "${wall[findDoc]:-}" "$w") && cpu[findDoc]=$(best "${cpu[findDoc]:-}" "$c")
        read -r w addDocCount c < <(QT_QPA_PLATFORM=offscreen "$addFolder" "$tree" doc 2>/dev/null)
        [ "$round" -gt 0 ] && wall[addDoc]=$(best "${wall[addDoc]:-}" "$w") && cpu[addDoc]=$(best "${cpu[addDoc]:-}" "$c")
        read -r w c < <(timedFind "$tree" -type f)
        findAllCount=$(wc -l <"$found")
        [ "$round" -gt 0 ] && wall[findAll]=$(best "${wall[findAll]:-}" "$w") && cpu[findAll]=$(best "${cpu[findAll]:-}" "$c")
        read -r w addAllCount c < <(QT_QPA_PLATFORM=offscreen "$addFolder" "$tree" '*' 2>/dev/null)
        [ "$round" -gt 0 ] && wall[addAll]=$(best "${wall[addAll]:-}" "$w") && cpu[addAll]=$(best "${cpu[addAll]:-}" "$c")
    done
    rm -f "$found"
    both() { printf '  %-46s %10s s   (processor %s s)\n' "$1" "${wall[$2]}" "${cpu[$2]}"; }
    both "find -type f -iname '*.doc' ($findDocCount)" findDoc
    both "Add All, \"doc\" ($addDocCount rows)" addDoc
    both "find -type f ($findAllCount)" findAll
    both "Add All, \"*\" ($addAllCount rows)" addAll
    [ "$findDocCount" -eq "$addDocCount" ] || echo "  the command added $addDocCount files, find found $findDocCount" >&2
    [ "$findAllCount" -eq "$addAllCount" ] || echo "  the command added $addAllCount files, find found $findAllCount" >&2
    echo "  Ratios (elapsed; processor time in brackets):"
    echo "    Add All \"doc\" / find -iname '*.doc':     $(ratio2 "${wall[addDoc]}" "${wall[findDoc]}") x ($(ratio2 "${cpu[addDoc]}" "${cpu[findDoc]}") x)   (target <= 2)"
    echo "    Add All \"*\" / find -type f:              $(ratio2 "${wall[addAll]}" "${wall[findAll]}") x ($(ratio2 "${cpu[addAll]}" "${cpu[findAll]}") x)   (target <= 2.5)"
fi

if [[ " $skip " != *" cli "* ]]; then
    [ -n "$soffice" ] || { echo "soffice not found: install LibreOffice" >&2; exit 1; }
    cliDocs=${BENCH_CLI_DOCS:-1000}
    cliRtf=${BENCH_CLI_RTF:-100}
    cliSet=$cache/cli-$cliDocs-$cliRtf
    if [ ! -f "$cliSet/done" ]; then
        echo
        echo "Making $cliDocs .doc, $cliDocs .docx and $cliRtf .rtf with LibreOffice (once; cached in $cliSet)"
        rm -rf "$cliSet"
        mkdir -p "$cliSet/made" "$cliSet/doc" "$cliSet/docx" "$cliSet/rtf"
        kinds=20 # distinct documents, copied under many names
        write_texts "$cliSet/txt" "$kinds" d
        for format in doc docx rtf; do
            office --convert-to "$format" --outdir "$cliSet/made" "$cliSet"/txt/*.txt >/dev/null 2>&1
        done
        for ((i = 1; i <= cliDocs; i++)); do
            k=$(( (i - 1) % kinds + 1 ))
            cp "$cliSet/made/d$k.doc" "$cliSet/doc/doc$i.doc"
            cp "$cliSet/made/d$k.docx" "$cliSet/docx/doc$i.docx"
        done
        for ((i = 1; i <= cliRtf; i++)); do
            k=$(( (i - 1) % kinds + 1 ))
            cp "$cliSet/made/d$k.rtf" "$cliSet/rtf/doc$i.rtf"
        done
        touch "$cliSet/done"
    fi
    cliWork=$(mktemp -d)
    freshCli() { rm -rf "$cliWork/$1"; mkdir -p "$cliWork/$1"; cp "$cliSet/$2"/* "$cliWork/$1/"; sync; }
    echo
    echo "quillore-cli on $cliDocs .doc, $cliDocs .docx (native) and $cliRtf .rtf (office)"
    best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
    for kind in doc docx; do
        to=dot; [ "$kind" = docx ] && to=dotx
        cpT=""; cliT=""
        # The best of five: a tenth of a second is easily disturbed by other work.
        for round in 0 1 2 3 4 5; do
            freshCli cp "$kind"; rm -rf "$cliWork/cp-out"; mkdir -p "$cliWork/cp-out"
            t0=$(now); cp "$cliWork"/cp/* "$cliWork/cp-out/"; t1=$(now)
            [ "$round" -gt 0 ] && cpT=$(best "$cpT" "$(secs "$t0" "$t1")")
            freshCli run "$kind"
            t0=$(now); "$cli" convert --to "$to" --ext "$kind" --quiet "$cliWork/run"; t1=$(now)
            [ "$round" -gt 0 ] && cliT=$(best "$cliT" "$(secs "$t0" "$t1")")
        done
        [ "$(ls "$cliWork"/run/*."$to" | wc -l)" -eq "$cliDocs" ] \
            || { echo "quillore-cli did not write every .$to" >&2; exit 1; }
        line "cp of $cliDocs .$kind" "$cpT"
        line "quillore-cli convert --to $to ($cliDocs .$kind)" "$cliT"
        eval "cliRatio_$kind=\$(ratio \"\$cliT\" \"\$cpT\")"
    done

    freshCli batch rtf
    t0=$(now)
    office --convert-to 'dot:MS Word 97 Vorlage' --outdir "$cliWork/batch" "$cliWork"/batch/*.rtf >/dev/null 2>&1
    t1=$(now)
    rtfBatch=$(secs "$t0" "$t1")
    # Both with a profile that has been used before: one untimed conversion first.
    mkdir -p "$cliWork/warm"; cp "$cliSet/rtf/doc1.rtf" "$cliWork/warm/"
    "$cli" convert --to dot --quiet "$cliWork/warm/doc1.rtf"
    freshCli rtfrun rtf
    t0=$(now)
    "$cli" convert --to dot --ext rtf --jobs 2 --quiet "$cliWork/rtfrun"
    t1=$(now)
    rtfCli=$(secs "$t0" "$t1")
    [ "$(ls "$cliWork"/rtfrun/*.dot | wc -l)" -eq "$cliRtf" ] \
        || { echo "quillore-cli did not write every .dot from .rtf" >&2; exit 1; }
    line "one soffice --convert-to for $cliRtf .rtf" "$rtfBatch"
    line "quillore-cli --jobs 2 on $cliRtf .rtf" "$rtfCli"
    rm -rf "$cliWork"
    echo "  Ratios:"
    echo "    quillore-cli --to dot on .doc / cp:    $cliRatio_doc x   (target <= 3)"
    echo "    quillore-cli --to dotx on .docx / cp:  $cliRatio_docx x   (target <= 3)"
    echo "    quillore-cli .rtf / one soffice call:  $(ratio "$rtfCli" "$rtfBatch") x   (target <= 1, per document)"
fi

if [[ " $skip " != *" joblist "* ]]; then
    # The list view needs the widgets, which the other benchmarks' build leaves out.
    guiBuild=$root/build-bench-gui
    cmake -S "$root" -B "$guiBuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORE_BUILD_GUI=ON \
        -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$guiBuild" --target quillore_joblist_bench >/dev/null
    echo
    QT_QPA_PLATFORM=offscreen "$guiBuild/bench/quillore_joblist_bench" "$rows"
fi

if [[ " $skip " != *" batch "* ]]; then
    set_dir=$cache/docs-$docs
    if [ -f "$set_dir/done" ]; then
        guiBuild=$root/build-bench-gui
        cmake -S "$root" -B "$guiBuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORE_BUILD_GUI=ON \
            -DBUILD_TESTING=OFF >/dev/null
        cmake --build "$guiBuild" --target quillore_batch_bench >/dev/null
        echo
        echo "Batch run of $batchDocs .doc -> .dot through the window (offscreen), best of three"
        QT_QPA_PLATFORM=offscreen "$guiBuild/bench/quillore_batch_bench" "$set_dir/doc" "$batchDocs"
    else
        echo "The batch run needs the conversion benchmark's documents: run it without BENCH_SKIP=conversion once" >&2
    fi
fi
