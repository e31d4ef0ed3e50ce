#!/bin/sh
# The real quillore.exe and quillore-cli.exe, installed from the build as the zip and the
# installer hold them, driven under Wine on a virtual display by quillore_window_driver.exe with
# the stand-in for Word as its COM server (see WindowDriver.cpp for the checks).
# Usage: end-to-end.sh <build folder> <quillore_window_driver.exe> <quillore_fake_word.exe>
set -eu
build=$1
driver=$2
fake_word=$3
. "$(dirname "$0")/wine-session.sh"

program="$work/program"
cmake --install "$build" --prefix "$program" >/dev/null
# A document that the stand-in for Word refuses to open, among the samples from the first start.
printf '{\\rtf1\\ansi A damaged document.\\par}\n' >"$program/Samples/Broken.rtf"
mkdir -p "$work/documents"

wine_start
# Only the program folder's own DLLs: what a user of the zip has.
unset WINEPATH || true
wine "$driver" session "$(windows_path "$program")" "$(windows_path "$fake_word")" \
    "$(windows_path "$work/documents")"
