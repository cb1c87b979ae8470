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
exec "$wine" "$@"
