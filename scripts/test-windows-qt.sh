#!/usr/bin/env bash
# Cross-builds the whole program and its Qt Test programs for Windows against
# the Qt of scripts/setup-windows-qt.sh, warnings as errors, and runs them
# under CTest as Windows programs under wine, on a virtual display, in a
# throw-away wine prefix. Arguments go to ctest (for example -R tst_run).
#
#   scripts/test-windows-qt.sh [ctest arguments]
#
# Environment: TARVIK_WINDOWS_BUILD_DIR (default build-windows in the checkout).
# Exit status: ctest's, or non-zero for a failed set-up or build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_WINDOWS_BUILD_DIR:-$root/build-windows}
started=$SECONDS
say() { echo "windows-qt-tests: $*" >&2; }

bash "$root/scripts/setup.sh" --tests
qt=$(bash "$root/scripts/setup-windows-qt.sh")
export TARVIK_WINDOWS_QT=$qt

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-qt.cmake" \
    -DTARVIK_WINDOWS_QT="$qt" -DCMAKE_BUILD_TYPE=Debug -DTARVIK_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
# The program as handed to users, ready to be tried under wine.
bash "$root/scripts/deploy-windows.sh" "$build" "$build/deploy/launcher"

wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
prefix=$build/wine-prefix
xvfb_pid=
cleanup() {
    if [ -d "$prefix" ]; then
        WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
        WINEPREFIX=$prefix "$wineserver" -w >/dev/null 2>&1 || true
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A display of our own, set before the first wine call: a wineserver started
# without one cannot open windows later.
display=
for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        display=:$n
        break
    fi
    xvfb_pid=
done
[ -n "$display" ] || { say "no virtual display could be started"; exit 1; }
export DISPLAY=$display

# A fresh prefix each run: tests change its registry.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$prefix" ] && { "$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$prefix"; }
boot_started=$SECONDS
mkdir -p "$prefix"
# One wineserver for the whole run makes each program start fast.
"$wineserver" -p >/dev/null 2>&1 </dev/null
timeout 300 "$wine" wineboot -i >"$build/wineboot.log" 2>&1 || {
    tail -n 20 "$build/wineboot.log" >&2
    say "wine could not set up its prefix"
    exit 1
}
# Without a window manager, a managed window makes every program wait at exit.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# A desktop set to dark applications, as the theme test expects to find first.
"$wine" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
    /v AppsUseLightTheme /t REG_DWORD /d 0 /f >/dev/null 2>&1
export TARVIK_SEEDED_LIGHT_THEME=0
# Wine's own services (services.exe, plugplay.exe, ...) start with the first
# program and inherit its standard output and error; started by a test, they
# would hold its output open and CTest would wait for them until the run ends.
# A program that sleeps through the run starts them first, with nothing open.
"$wine" "$build/tests/solver_helper.exe" sleep 86400000 </dev/null >/dev/null 2>&1 &
# Returns once wine has started them, for whichever of the two came first.
"$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1
say "wine prefix ready in $((SECONDS - boot_started)) s"

cd "$build"
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
say "done in $((SECONDS - started)) s"
exit $status
