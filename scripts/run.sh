#!/usr/bin/env bash
# Sets up, builds and starts tarvik, optionally on an export file: scripts/run.sh [study.export]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_BUILD_DIR:-$root/build-release}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target tarvik
exec "$build/gui/tarvik" "$@"
