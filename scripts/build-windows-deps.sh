#!/bin/sh
# Builds the libraries Quillore needs for 64-bit Windows with MinGW-w64 from Debian's own source
# packages, once per machine: Qt 6 (qtbase, the same version as the host's Qt), libzip and
# libxml2 (zlib comes built from libz-mingw-w64-dev). Each goes into a folder of a cache outside
# the clone, named by its version and a hash of its source package, the compiler and the options,
# so that a change to one rebuilds only that one. A folder in the cache is only ever complete: it
# is built in a temporary folder beside it that is renamed at the very end.
#
# Usage: scripts/build-windows-deps.sh
#   Prints the ready folders, as a CMake prefix path (separated by ";"), as its last line.
#   QUILLORE_WINDOWS_DEPS  the cache folder (default ~/.cache/quillore/windows-deps)
#   QUILLORE_JOBS          parallel build jobs (default: the number of processors)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUILLORE_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/quillore/windows-deps}
jobs=${QUILLORE_JOBS:-$(nproc)}
mingw=x86_64-w64-mingw32

say() { echo "$*" >&2; }
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

need_packages() {
    missing=""
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $pkg"
    done
    [ -z "$missing" ] && return 0
    say "Installing:$missing"
    $sudo apt-get update >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing >&2
}

need_packages dpkg-dev cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
    qt6-base-dev qt6-base-dev-tools libzip-dev libxml2-dev

# The versions of the host's own libraries: the host's Qt provides moc, rcc and uic for the cross
# build, and those must be of the same version as the Qt they generate code for.
source_of() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }
upstream_of() { dpkg-query -W -f='${source:Upstream-Version}' "$1" | sed 's/+.*//'; }
compiler="gcc-$($mingw-g++-posix -dumpfullversion) $(sha256sum <"$root/cmake/mingw-w64.cmake" | cut -c1-12)"
zlib_package=$(dpkg-query -W -f='${Package}=${Version}' libz-mingw-w64-dev)
host_cmake=/usr/lib/$(gcc -print-multiarch)/cmake

# The programs link these DLLs, so the MinGW runtime stays shared (the toolchain's static
# runtime is for programs that stand alone).
cross="-DQUILLORE_MINGW_STATIC_RUNTIME=OFF -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release"

# Only what Quillore and its tests use: Core, Gui, Widgets and Test, the Windows platform plugin,
# the offscreen one (for headless tests; it needs FreeType) and the Windows styles. OpenGL stays
# (the Windows platform plugin of this Qt does not compile without it), tablet events go
# (Debian's source leaves out the Wintab headers they need). Without Direct2D, this Qt builds no
# DirectWrite font database but its Windows platform plugin still asks for one: GDI's serves.
qt_options="-DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
 -DFEATURE_tabletevent=OFF -DINPUT_opengl=desktop -DFEATURE_opengl_dynamic=OFF
 -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
 -DFEATURE_accessibility=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
 -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
 -DFEATURE_zstd=OFF -DFEATURE_system_zlib=ON -DFEATURE_openssl=OFF
 -DFEATURE_sql_sqlite=OFF -DFEATURE_testlib_selfcover=OFF"
zip_options="-DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF
 -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF
 -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF"
# A parser that reads from memory: no network, no compression, no conversions of its own.
xml_options="-DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF
 -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_PROGRAMS=OFF
 -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF
 -DLIBXML2_WITH_MODULES=OFF"

# Debian's source packages come through an apt source of type deb-src.
if ! apt-get source --print-uris "$(source_of qt6-base-dev)" >/dev/null 2>&1; then
    . /etc/os-release
    say "Adding Debian's source packages ($VERSION_CODENAME) to apt"
    $sudo tee /etc/apt/sources.list.d/quillore-deb-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    $sudo apt-get update >&2
fi

run_logged() {
    if ! "$@" >>"$log" 2>&1; then
        say "Failed: $*"
        tail -n 60 "$log" >&2
        exit 1
    fi
}

# Fetches the source package $1 into $work/src and prints its folder.
fetch() {
    rm -rf "$work/src"
    mkdir -p "$work/src"
    (cd "$work/src" && run_logged apt-get source -qq "$1")
    find "$work/src" -mindepth 1 -maxdepth 1 -type d
}

build_qt() {
    src=$(fetch "$qt_source")
    say "Building Qt $qt_version for Windows (about 1,000 steps; log: $log)"
    # shellcheck disable=SC2086
    run_logged cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" $cross $qt_options \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake"
}

build_zip() {
    src=$(fetch "$zip_source")
    say "Building libzip for Windows"
    # shellcheck disable=SC2086
    run_logged cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" $cross $zip_options -DCMAKE_INSTALL_PREFIX="$prefix"
}

build_xml() {
    src=$(fetch "$xml_source")
    say "Building libxml2 for Windows"
    # shellcheck disable=SC2086
    run_logged cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" $cross $xml_options -DCMAKE_INSTALL_PREFIX="$prefix"
}

# component NAME RECIPE CONFIGURE: the cache folder NAME-<hash of RECIPE>, configured by the
# function CONFIGURE (into $work/build, installing into $prefix), built and installed when it is
# not there yet. Two runs at once would build the same thing twice; the second waits.
prefixes=""
component() {
    ready="$cache/$1-$(printf '%s' "$2" | sha256sum | cut -c1-12)"
    if [ ! -f "$ready/quillore-deps.txt" ]; then
        mkdir -p "$cache"
        (
            flock 9
            [ -f "$ready/quillore-deps.txt" ] && exit 0
            # Left by a run that was stopped or failed: nobody else builds it while the lock is
            # held. One of the same recipe goes on where it stopped (Qt's build is long); any
            # other is removed.
            work=""
            for left in "$cache/.building-$1-"*; do
                [ -d "$left" ] || continue
                if [ -z "$work" ] && [ "$(cat "$left/recipe.txt" 2>/dev/null)" = "$2" ]; then
                    work=$left
                else
                    rm -rf "$left"
                fi
            done
            [ -n "$work" ] || work=$(mktemp -d "$cache/.building-$1-XXXXXX")
            # The build keeps the toolchain file's path: a copy of it lives as long as the
            # build does, whichever clone started it.
            toolchain="$work/toolchain/mingw-w64.cmake"
            mkdir -p "$work/toolchain"
            cp "$root/cmake/mingw-w64.cmake" "$toolchain"
            printf '%s\n' "$2" >"$work/recipe.txt"
            prefix="$work/prefix"
            log="$work/build.log"
            start=$(date +%s)
            if [ -f "$work/build/build.ninja" ]; then
                say "Going on with the build of $1 that was stopped (log: $log)"
            else
                $3
            fi
            run_logged cmake --build "$work/build" -j"$jobs"
            run_logged cmake --install "$work/build"
            printf '%s\n' "$2" >"$prefix/quillore-deps.txt"
            mv "$prefix" "$ready"
            rm -rf "$work"
            say "Built $ready in $((($(date +%s) - start) / 60)) minutes"
        ) 9>"$cache/.lock-$1"
    fi
    say "Ready: $ready"
    prefixes="$prefixes${prefixes:+;}$ready"
}

qt_source=$(source_of qt6-base-dev)
qt_version=$(upstream_of qt6-base-dev)
zip_source=$(source_of libzip-dev)
xml_source=$(source_of libxml2-dev)
component "qt-$qt_version" "$qt_source $compiler $cross $qt_options" build_qt
component "libzip-$(upstream_of libzip-dev)" "$zip_source $zlib_package $compiler $cross $zip_options" build_zip
component "libxml2-$(upstream_of libxml2-dev)" "$xml_source $compiler $cross $xml_options" build_xml
echo "$prefixes"
