#!/bin/sh
# Builds the Debian package from a built tree, checks it with Debian's own tools, unpacks it into
# a temporary root and runs the programs from there.
#   packaging/test-package.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The package goes to a folder of its own, so a package made by hand in the build folder (or a
# second run of this test) is neither used nor disturbed.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb=$(ls "$work"/out/quillore_*.deb)
echo "package: $(basename "$deb")"
version=$(dpkg-deb -f "$deb" Version)
expected=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$version" = "$expected" ] || fail "package version $version, project version $expected"
for field in Maintainer Section Priority Description Depends; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "control field $field is empty"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "libreoffice-writer-nogui | libreoffice-writer" ] ||
    fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)'"

# Every error and warning fails; an accepted finding is overridden, with its reason, in
# packaging/lintian-overrides.
echo "--- lintian"
lintian_status=0
lintian --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings (status $lintian_status)"

dpkg-deb -x "$deb" "$work/root"
root=$work/root
share=$root/usr/share
program_folder=$root/usr/lib/quillore

echo "--- desktop entry and AppStream data"
desktop-file-validate "$share/applications/quillore.desktop" || fail "desktop-file-validate"
metainfo=$(ls "$share"/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream release is not $version"
grep -q '<launchable type="desktop-id">quillore.desktop</launchable>' "$metainfo" ||
    fail "the AppStream data does not launch quillore.desktop"

# Each hicolor size holds a PNG of exactly that size (width and height from the IHDR chunk).
for size in 16 22 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x${size}/apps/quillore.png
    if [ ! -f "$icon" ]; then
        fail "no icon of $size pixels"
        continue
    fi
    dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $2*65536+$3*256+$4 "x" $6*65536+$7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon measures $dims"
done
grep -q '<svg' "$share/icons/hicolor/scalable/apps/quillore.svg" || fail "no scalable icon"

echo "--- program folder"
[ "$(readlink "$root/usr/bin/quillore")" = "../lib/quillore/quillore" ] ||
    fail "/usr/bin/quillore does not link to the program folder"
[ -x "$program_folder/quillore" ] || fail "no window executable in the program folder"
for f in HAND-M.CUR drag.ico; do
    [ -f "$program_folder/$f" ] || fail "no $f in the program folder"
done
for sample in "$source"/Samples/*; do
    name=$(basename "$sample")
    case $name in README*) continue ;; esac
    cmp -s "$sample" "$program_folder/Samples/$name" || fail "sample $name missing or changed"
done
for exe in "$program_folder"/quillore*; do
    missing=$(ldd "$exe" | grep 'not found' || true)
    [ -z "$missing" ] || fail "$(basename "$exe") needs libraries that are not there: $missing"
done
# Debian keeps files world-readable and owned by root; only executables carry the x bits.
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print "FAIL: owner of " $6 " is " $2; bad = 1 }
    $1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" { print "FAIL: mode " $1 " of " $6; bad = 1 }
    $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "FAIL: mode " $1 " of " $6; bad = 1 }
    END { exit bad }' >&2 || fail "file owners or modes"

echo "--- manual pages"
pages="quillore.1"
[ -e "$root/usr/bin/quillore-cli" ] && pages="$pages quillore-cli.1"
for page in $pages; do
    file=$share/man/man1/$page.gz
    if [ ! -f "$file" ]; then
        fail "no $page.gz"
        continue
    fi
    # man reports roff mistakes on standard error with --warnings.
    MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" >"$work/page.txt" 2>"$work/page.err" ||
        fail "man -l $page"
    [ ! -s "$work/page.err" ] || { cat "$work/page.err" >&2; fail "man warns about $page"; }
    grep -q '^NAME' "$work/page.txt" || fail "$page has no NAME section"
done

cli=$root/usr/bin/quillore-cli
if [ -e "$cli" ]; then
    echo "--- quillore-cli from the unpacked package"
    [ "$(readlink "$cli")" = "../lib/quillore/quillore-cli" ] ||
        fail "/usr/bin/quillore-cli does not link to the program folder"
    out=$("$cli" --version) || fail "quillore-cli --version exits with $?"
    case $out in *"$version"*) ;; *) fail "quillore-cli --version says '$out', not $version" ;; esac

    # A sample converted by the unpacked program, with settings and caches of its own.
    mkdir -p "$work/docs" "$work/home"
    cp "$program_folder/Samples/Memo.doc" "$work/docs/"
    HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache \
        "$cli" convert --to dot "$work/docs/Memo.doc" || fail "quillore-cli convert exits with $?"
    template=$work/docs/Memo.dot
    if [ ! -f "$template" ]; then
        fail "quillore-cli wrote no Memo.dot"
    else
        [ "$(od -An -tx1 -N8 "$template" | tr -d ' ')" = "d0cf11e0a1b11ae1" ] ||
            fail "Memo.dot is not a Word 97-2003 file"
        ! cmp -s "$program_folder/Samples/Memo.doc" "$template" ||
            fail "Memo.dot is the document unchanged"
    fi
    completion=$share/bash-completion/completions/quillore-cli
    if [ -f "$completion" ]; then
        # Completes the first word as bash does on Tab, with bash-completion's helpers loaded.
        words=$(bash -c '
            . /usr/share/bash-completion/bash_completion
            . "$1"
            registered=$(complete -p quillore-cli) || exit 1
            fn=$(printf "%s\n" "$registered" | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
            [ -n "$fn" ] || exit 1
            COMP_WORDS=(quillore-cli conv); COMP_CWORD=1
            COMP_LINE="quillore-cli conv"; COMP_POINT=${#COMP_LINE}
            "$fn" quillore-cli conv quillore-cli
            printf "%s\n" "${COMPREPLY[@]}"' sh "$completion") ||
            fail "the bash completion does not load"
        [ "$words" = "convert" ] || fail "\"quillore-cli conv\" completes to '$words', not convert"
    else
        fail "no bash completion for quillore-cli"
    fi
else
    echo "--- no quillore-cli in this build: the window is checked above"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package checks passed"
