#!/usr/bin/env bash
# Runs a program of the Windows build under wine, as CTest does for every test:
#
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS]
#
# Needs WINEPREFIX (a prefix made by scripts/test-windows-qt.sh) and
# TARVIK_WINDOWS_QT (the prefix printed by scripts/setup-windows-qt.sh).
# Wine hands the program no QT_* variable, but turns WINEQT_* into QT_*.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX is not set: run the Windows tests through scripts/test-windows-qt.sh}"
: "${TARVIK_WINDOWS_QT:?TARVIK_WINDOWS_QT is not set: run the Windows tests through scripts/test-windows-qt.sh}"
wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)

# Wine's drive Z: is the Linux root.
windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
export WINEPATH="$(windows_path "$TARVIK_WINDOWS_QT/bin")"
export WINEQT_PLUGIN_PATH="$(windows_path "$TARVIK_WINDOWS_QT/plugins")"
# The offscreen platform reads its fonts from a directory: DejaVu's, from setup.sh.
[ -d /usr/share/fonts/truetype/dejavu ] &&
    export WINEQT_QPA_FONTDIR="$(windows_path /usr/share/fonts/truetype/dejavu)"
# Qt Test writes to the debugger instead of standard error otherwise.
export WINEQT_FORCE_STDERR_LOGGING=1
export WINEDEBUG=${WINEDEBUG:--all}
# Every Windows process a test starts inherits the test's standard output and
# error. One that wine leaves behind (a console host whose program was ended
# before it attached) would hold CTest's pipe open until the test times out, so
# the output goes to a file and is shown once the program itself has ended.
log=$(mktemp)
pid=
finish() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; cat "$log"; rm -f "$log"; }
trap 'finish; exit 143' TERM INT
"$wine" "$@" >"$log" 2>&1 &
pid=$!
status=0
wait "$pid" || status=$?
pid=
trap - TERM INT
finish
exit $status
