#!/usr/bin/env bash
# Cross-builds the Qt-free core (model and process layer) for Windows with
# mingw-w64, warnings as errors, and runs its Windows checks under wine in a
# throw-away wine prefix.
#
#   scripts/test-windows.sh [build-directory]
#
# Exit status: 0 when every check passed, 77 when this machine cannot build or
# run Windows programs (said plainly; nothing is reported as passed), any
# other non-zero status for a failed build or a failed check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${TARVIK_WINDOWS_BUILD_DIR:-$root/build-windows-cross}}
skip_status=77

skip() {
    echo "windows: SKIPPED, $*" >&2
    echo "windows: the Windows checks did not run (install them with scripts/setup.sh)." >&2
    exit "$skip_status"
}

command -v x86_64-w64-mingw32-g++ >/dev/null || skip "the mingw-w64 cross compiler (g++-mingw-w64-x86-64) is missing"
wine=$(command -v wine || command -v wine64 || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -n "$wine" ] || skip "wine (packages wine, wine64) is missing"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

cmake -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DTARVIK_CORE_ONLY=ON -DTARVIK_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --parallel "$(nproc)"
checks=$(find "$build" -name windows_checks.exe -print -quit)
[ -n "$checks" ] || { echo "windows: windows_checks.exe was not built" >&2; exit 1; }

# The Qt code's Windows branches are built for real, with the same warnings,
# by scripts/test-windows-qt.sh.

# A prefix of our own: nothing of the user's wine set-up is read or changed,
# and "wineserver -k" ends only the processes started here.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
    rm -rf "$prefix"
}
trap cleanup EXIT

if ! timeout 300 "$wine" wineboot -i >"$prefix.boot.log" 2>&1; then
    tail -n 5 "$prefix.boot.log" >&2 || true
    rm -f "$prefix.boot.log"
    skip "wine cannot start on this machine (wineboot failed)"
fi
rm -f "$prefix.boot.log"
# Wine starts; check that it runs a program and hands back its exit status.
set +e
timeout 120 "$wine" cmd.exe /c exit 3 >/dev/null 2>&1
probe=$?
set -e
[ "$probe" -eq 3 ] || skip "wine cannot run Windows programs on this machine (status $probe)"

timeout 600 "$wine" "$checks"
