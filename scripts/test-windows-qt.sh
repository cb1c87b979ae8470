#!/usr/bin/env bash
# Cross-builds the whole program and its Qt Test programs for Windows against
# the Qt of scripts/setup-windows-qt.sh, warnings as errors, and runs them
# under CTest as Windows programs under wine, on a virtual display, in a
# throw-away wine prefix. Arguments go to ctest (for example -R tst_run).
#
#   scripts/test-windows-qt.sh [ctest arguments]
#
# Environment: TARVIK_WINDOWS_BUILD_DIR (default build-windows in the checkout).
# Exit status: ctest's, or non-zero for a failed set-up or build. Ended by
# INT, TERM or HUP, it ends all it started (its steps, Xvfb, wine) first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_WINDOWS_BUILD_DIR:-$root/build-windows}
started=$SECONDS
say() { echo "windows-qt-tests: $*" >&2; }

wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
prefix=$build/wine-prefix
qt_file=$(mktemp)
group='' xvfb_pid='' helper_pid='' wine_started=''
# Ends a background process of this shell and waits for it, only while it is
# still a running job: once the shell has reaped it, its pid may name another
# program.
end_job() {
    jobs -pr | grep -qx "$1" || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
# Everything started here ends with the script, also when a signal ends it.
cleanup() {
    trap '' INT TERM HUP
    # The step under way first, with all it started: ctest would go on
    # starting tests once wine's processes are gone.
    if [ -n "$group" ]; then
        kill -TERM -- "-$group" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 -- "-$group" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$group" 2>/dev/null || true
    fi
    # The helper before wine's processes: ending them ends it too.
    [ -z "$helper_pid" ] || end_job "$helper_pid"
    if [ -n "$wine_started" ]; then
        WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
        WINEPREFIX=$prefix "$wineserver" -w >/dev/null 2>&1 || true
    fi
    [ -z "$xvfb_pid" ] || end_job "$xvfb_pid"
    rm -f "$qt_file"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# Runs a step as a process group of its own, waited for in the background: a
# signal then reaches the traps at once, not when the step ends, and the
# clean-up ends the step's whole tree (make's compilers, ctest's tests).
in_group() {
    local status=0
    set -m
    "$@" </dev/null &
    group=$!
    set +m
    wait "$group" || status=$?
    group=
    return $status
}

in_group bash "$root/scripts/setup.sh" --tests
in_group bash "$root/scripts/setup-windows-qt.sh" >"$qt_file"
qt=$(cat "$qt_file")
export TARVIK_WINDOWS_QT=$qt

in_group cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-qt.cmake" \
    -DTARVIK_WINDOWS_QT="$qt" -DCMAKE_BUILD_TYPE=Debug -DTARVIK_WERROR=ON >/dev/null
in_group cmake --build "$build" --parallel "$(nproc)"
# The program as handed to users, ready to be tried under wine.
in_group bash "$root/scripts/deploy-windows.sh" "$build" "$build/deploy/launcher"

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
wine_started=1
# One wineserver for the whole run makes each program start fast.
"$wineserver" -p >/dev/null 2>&1 </dev/null
in_group timeout 300 "$wine" wineboot -i >"$build/wineboot.log" 2>&1 || {
    tail -n 20 "$build/wineboot.log" >&2
    say "wine could not set up its prefix"
    exit 1
}
# Without a window manager, a managed window makes every program wait at exit.
in_group "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# A desktop set to dark applications, as the theme test expects to find first.
in_group "$wine" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
    /v AppsUseLightTheme /t REG_DWORD /d 0 /f >/dev/null 2>&1
export TARVIK_SEEDED_LIGHT_THEME=0
# Wine's own services (services.exe, plugplay.exe, ...) start with the first
# program and inherit its standard output and error; started by a test, they
# would hold its output open and CTest would wait for them until the run ends.
# A program that sleeps through the run starts them first, with nothing open.
"$wine" "$build/tests/solver_helper.exe" sleep 86400000 </dev/null >/dev/null 2>&1 &
helper_pid=$!
# Returns once wine has started them, for whichever of the two came first.
in_group "$wine" cmd /c exit 0 >/dev/null 2>&1
say "wine prefix ready in $((SECONDS - boot_started)) s"

cd "$build"
status=0
in_group ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
say "done in $((SECONDS - started)) s"
exit $status
