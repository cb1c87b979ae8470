#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine (run as root);
# with --tests, also what the tests need.
set -euo pipefail

# xdg-utils: xdg-open, which the export-path row and "Open/Edit" start.
packages=(cmake g++ make qtbase5-dev qtbase5-dev-tools fonts-dejavu-core xdg-utils)
if [ "${1:-}" = --tests ]; then
    packages+=(locales)
    # Watching a save's calls (strace), saving as an ordinary user (setpriv, in
    # util-linux) and giving a study an ACL (setfacl).
    packages+=(strace util-linux acl)
    # The Windows checks under wine (scripts/test-windows.sh) and the export-file fuzzer (scripts/fuzz.sh).
    packages+=(g++-mingw-w64-x86-64 wine wine64 clang-14 libclang-rt-14-dev)
    # The Qt Test programs as Windows programs (scripts/test-windows-qt.sh): a
    # virtual display for wine; setup-windows-qt.sh installs what Qt's build needs.
    packages+=(xvfb xauth)
fi
[ "${TARVIK_SETUP_EXTRA:-}" ] && read -r -a extra <<<"$TARVIK_SETUP_EXTRA" && packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale whose decimal point is a comma, so the tests can show that export
# files never depend on the process locale.
if [ "${1:-}" = --tests ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: could not generate de_DE.UTF-8"
fi
