#!/bin/sh
# Builds Qt 6 (qtbase) and libzip for 64-bit Windows with MinGW-w64 from Debian's own source
# packages, once per machine, into a cache folder outside the clone named by the versions and the
# options used. A folder in the cache is only ever complete: the build happens in a temporary folder
# beside it that is renamed at the very end.
#
# Usage: scripts/build-windows-deps.sh
#   Prints the ready folder (a CMake prefix holding Qt, libzip and zlib) as its last line.
#   QUILLORE_WINDOWS_DEPS  overrides the cache folder (default ~/.cache/quillore/windows-deps)
#   QUILLORE_JOBS          parallel build jobs (default: the number of processors)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUILLORE_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/quillore/windows-deps}
jobs=${QUILLORE_JOBS:-$(nproc)}
toolchain="$root/cmake/mingw-w64.cmake"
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
    qt6-base-dev qt6-base-dev-tools libzip-dev

# The host's Qt provides moc, rcc and uic for the cross build, and those must be of the same
# version as the Qt they generate code for: the source package is the host's own.
qt_source=$(dpkg-query -W -f='${source:Package}=${source:Version}' qt6-base-dev)
zip_source=$(dpkg-query -W -f='${source:Package}=${source:Version}' libzip-dev)
zlib_package=$(dpkg-query -W -f='${Package}=${Version}' libz-mingw-w64-dev)
qt_version=$(dpkg-query -W -f='${source:Upstream-Version}' qt6-base-dev | sed 's/+.*//')
compiler=$($mingw-g++-posix -dumpfullversion)
host_cmake=/usr/lib/$(gcc -print-multiarch)/cmake

# Only what Quillore and its tests use: Core, Gui, Widgets and Test, the Windows platform plugin,
# the offscreen one (for headless tests; it needs FreeType)
# and the Windows styles. OpenGL stays (the Windows platform plugin of this Qt does not compile
# without it), tablet events go (Debian's source leaves out the Wintab headers they need).
qt_options="-DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
 -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
 -DFEATURE_tabletevent=OFF -DINPUT_opengl=desktop -DFEATURE_opengl_dynamic=OFF
 -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
 -DFEATURE_accessibility=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
 -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
 -DFEATURE_zstd=OFF -DFEATURE_system_zlib=ON -DFEATURE_openssl=OFF
 -DFEATURE_sql_sqlite=OFF -DFEATURE_testlib_selfcover=OFF"
zip_options="-DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release -DENABLE_BZIP2=OFF
 -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF
 -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF
 -DBUILD_DOC=OFF"

recipe="$qt_source $zip_source $zlib_package gcc-$compiler $qt_options $zip_options"
hash=$(printf '%s' "$recipe" | sha256sum | cut -c1-12)
ready="$cache/qt-$qt_version-$hash"

if [ -f "$ready/quillore-deps.txt" ]; then
    say "Qt for Windows: reusing $ready"
    echo "$ready"
    exit 0
fi

mkdir -p "$cache"
# Two runs at once would build the same thing twice; the second waits for the first.
exec 9>"$cache/.lock"
flock 9
if [ -f "$ready/quillore-deps.txt" ]; then
    echo "$ready"
    exit 0
fi

# Left by a run that was stopped: nobody else builds while the lock is held.
rm -rf "$cache"/.building-*

# Debian's source packages come through an apt source of type deb-src.
if ! apt-get source --print-uris "$qt_source" >/dev/null 2>&1; then
    . /etc/os-release
    say "Adding Debian's source packages ($VERSION_CODENAME) to apt"
    $sudo tee /etc/apt/sources.list.d/quillore-deb-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $sudo apt-get update >&2
fi

work=$(mktemp -d "$cache/.building-qt-$qt_version-$hash.XXXXXX")
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
trap "exit 130" INT TERM
prefix="$work/prefix"
log="$work/build.log"

run_logged() {
    if ! "$@" >>"$log" 2>&1; then
        say "Failed: $*"
        tail -n 60 "$log" >&2
        exit 1
    fi
}

say "Fetching the sources of $qt_source and $zip_source"
mkdir -p "$work/src"
(cd "$work/src" && run_logged apt-get source -qq "$qt_source" "$zip_source")
qt_src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')
zip_src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'libzip-*')

# The programs are linked against these DLLs, so the MinGW runtime stays shared here (the
# toolchain's static runtime is for the stand-alone Windows tests).
cross="-G Ninja -DCMAKE_TOOLCHAIN_FILE=$toolchain -DQUILLORE_MINGW_STATIC_RUNTIME=OFF
 -DCMAKE_INSTALL_PREFIX=$prefix -DCMAKE_PREFIX_PATH=$prefix"

say "Building libzip for Windows"
# shellcheck disable=SC2086
run_logged cmake -S "$zip_src" -B "$work/libzip-build" $cross $zip_options
run_logged cmake --build "$work/libzip-build" -j"$jobs"
run_logged cmake --install "$work/libzip-build"

say "Building Qt $qt_version for Windows (about 1,000 steps; log: $log)"
start=$(date +%s)
# shellcheck disable=SC2086
run_logged cmake -S "$qt_src" -B "$work/qt-build" $cross $qt_options \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake"
run_logged cmake --build "$work/qt-build" -j"$jobs"
run_logged cmake --install "$work/qt-build"
say "Qt for Windows built in $((($(date +%s) - start) / 60)) minutes"

# zlib's DLL travels with the programs; its import library is already in the MinGW tree.
cp "/usr/$mingw/lib/zlib1.dll" "$prefix/bin/"
printf '%s\n' "$recipe" >"$prefix/quillore-deps.txt"
mv "$prefix" "$ready"
echo "$ready"
