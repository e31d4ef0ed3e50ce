#!/bin/sh
# The Windows packages under Wine, in a private prefix on a virtual display: the portable zip
# (its quillore-cli.exe --version and a native conversion, with only the zip's own DLLs) and the
# installer (a silent install, the installed window starts and shows its caption, the silent
# uninstaller removes the program and its Start menu entry).
# Usage: test-package.sh <build folder> <quillore_window_driver.exe> <quillore_fake_word.exe>
set -eu
build=$1
driver=$2
fake_word=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/windows/wine-session.sh"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
magic() {
    od -An -tx1 -N"$2" "$1" 2>/dev/null | tr -d ' \n'
}

zip=$(ls "$build"/quillore-*-win64.zip)
setup=$(ls "$build"/quillore-*-win64-setup.exe)
version=$(basename "$zip" -win64.zip | sed 's/^quillore-//')

wine_start
unset WINEPATH || true

echo "-- The portable zip"
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
folder="$work/zip/quillore-$version-win64"
for file in quillore.exe quillore-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
    platforms/qwindows.dll imageformats/qico.dll libzip.dll libxml2.dll zlib1.dll libstdc++-6.dll \
    libgcc_s_seh-1.dll libwinpthread-1.dll HAND-M.CUR drag.ico Samples/Memo.doc; do
    [ -f "$folder/$file" ] || fail "the zip has no $file"
done
shown=$(wine "$folder/quillore-cli.exe" --version | tr -d '\r')
case "$shown" in
*"$version"*) echo "ok: quillore-cli.exe --version says $shown" ;;
*) fail "quillore-cli.exe --version says \"$shown\", not $version" ;;
esac
mkdir "$work/documents"
cp "$folder/Samples/Memo.doc" "$work/documents/"
wine "$folder/quillore-cli.exe" convert --to dot --quiet "$(windows_path "$work/documents")" ||
    fail "quillore-cli.exe convert exits with $?"
[ "$(magic "$work/documents/Memo.dot" 8)" = d0cf11e0a1b11ae1 ] ||
    fail "Memo.dot is not a Word 97-2003 file"
cmp -s "$folder/Samples/Memo.doc" "$work/documents/Memo.doc" || fail "Memo.doc was changed"
echo "ok: Memo.doc converted natively to Memo.dot"

echo "-- The installer"
wine "$setup" /S || fail "the installer exits with $?"
installed="$WINEPREFIX/drive_c/Program Files/Quillore"
for file in quillore.exe quillore-cli.exe Qt6Core.dll platforms/qwindows.dll Samples/Memo.doc \
    Uninstall.exe; do
    [ -f "$installed/$file" ] || fail "not installed: $file"
done
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillore"
[ -f "$menu/Quillore.lnk" ] || fail "no Start menu entry: $(find "$WINEPREFIX/drive_c" -name '*.lnk')"
echo "ok: installed, with its Start menu entry"
wine "$driver" caption 'C:\Program Files\Quillore\quillore.exe' "$(windows_path "$fake_word")" ||
    fail "the installed window"

# The window quits and lets go of Word as it closes, so the stand-in for Word ends soon after
# (it serves while anyone holds one of its objects). Until then it would hold the program folder
# open for the uninstaller: COM started it from there.
tries=0
while pgrep -f "quillore_fake_word.exe -Embedding" >/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -gt 40 ] && fail "Word is left running after the window has closed"
    sleep 0.5
done
echo "ok: nothing of Word is left running"
# The uninstaller hands over to a copy of itself and returns at once.
wine "$installed/Uninstall.exe" /S || fail "the uninstaller exits with $?"
tries=0
while [ -e "$installed" ] || [ -e "$menu/Quillore.lnk" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 120 ] && fail "the uninstaller left $(find "$installed" "$menu" 2>/dev/null)"
    sleep 0.5
done
echo "ok: the uninstaller removed the program and its Start menu entry"
