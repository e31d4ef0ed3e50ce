# Sourced by the scripts that run the programs built for Windows under Wine: a private Wine prefix
# and a virtual display in a temporary folder ($work), both gone when the script ends.
#   wine_session          makes the prefix and starts Wine's server and services for the session
#   wine_start            starts the display (DISPLAY is set), then the session
#   windows_path PATH     the name Wine's programs know PATH by (drive Z: is the Unix root)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillore-wine.XXXXXX")
export WINEPREFIX="$work/wine"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns Windows names into Unix ones through the locale's character set: under the bare C
# locale a name beyond ASCII cannot be created at all.
export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY || true
xvfb_pid=""

wine_cleanup() {
    wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap wine_cleanup EXIT
trap "exit 130" INT TERM

windows_path() {
    printf 'Z:%s' "$1" | tr / '\\'
}

wine_start() {
    # A display number of its own: Xvfb writes the one it took.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    tries=0
    while [ ! -s "$work/display" ]; do
        tries=$((tries + 1))
        [ "$tries" -gt 100 ] && { echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.1
    done
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    wine_session
}

wine_session() {
    wineboot --init </dev/null >/dev/null 2>&1
    wineserver -w
    wine_services
}

# Wine's server and its own services (services.exe, explorer.exe, winedevice.exe, ...) start here
# with nobody's output open. Started by a test's first command they would hold its output open as
# long as they live, and whoever reads that output to its end (CTest, "$(...)") would wait on
# them. The server stays (-p) until wine_cleanup or `wineserver -k` ends it.
wine_services() {
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
}
