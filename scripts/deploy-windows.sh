#!/usr/bin/env bash
# Lays out the Windows build of the program as it is handed to users: tarvik.exe
# with the Qt and mingw runtime DLLs beside it and the Qt plugins it loads
# (the Windows platform and the Windows Vista style) in their folders.
#
#   scripts/deploy-windows.sh BUILD-DIRECTORY DESTINATION
#
# BUILD-DIRECTORY is a build made by scripts/test-windows-qt.sh; the Qt prefix
# is read from its CMake cache. DESTINATION is emptied first.
set -euo pipefail
build=${1:?usage: scripts/deploy-windows.sh BUILD-DIRECTORY DESTINATION}
destination=${2:?usage: scripts/deploy-windows.sh BUILD-DIRECTORY DESTINATION}
qt=$(sed -n 's/^TARVIK_WINDOWS_QT:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$qt" ] && [ -d "$qt/bin" ] || { echo "deploy: $build is not a Windows build against a cached Qt" >&2; exit 1; }
[ -f "$build/gui/tarvik.exe" ] || { echo "deploy: $build/gui/tarvik.exe is missing" >&2; exit 1; }

rm -rf "$destination"
mkdir -p "$destination/platforms" "$destination/styles"
cp "$build/gui/tarvik.exe" "$destination/"
# mingw's runtime DLLs come from the Qt entry, which is built anew for another
# compiler; test-windows-qt.sh builds the program against the entry of the
# compiler in use, so they match both.
for dll in Qt5Core.dll Qt5Gui.dll Qt5Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$qt/bin/$dll" "$destination/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$destination/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$destination/styles/"
# The copy handed out needs no symbols.
find "$destination" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip
echo "deploy: $(find "$destination" -type f | wc -l) files, $(du -sh "$destination" | cut -f1), in $destination"
