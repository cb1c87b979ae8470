#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine (run as root).
set -euo pipefail

packages=(cmake g++ make qtbase5-dev qtbase5-dev-tools fonts-dejavu-core locales)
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
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: could not generate de_DE.UTF-8"
fi
