#!/usr/bin/env bash
# Sets up, builds with all warnings as errors, and runs every test headless
# under CTest, in two runs that are both reported:
#   1. the native build: the Qt Test programs, the Windows checks of the
#      Qt-free core under wine, and a one-minute fuzzing run;
#   2. the Windows build (scripts/test-windows-qt.sh): the same Qt Test
#      programs cross-built for Windows and run under wine.
# Fails when either run fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_BUILD_DIR:-$root/build}
started=$SECONDS

bash "$root/scripts/setup.sh" --tests
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTARVIK_WERROR=ON
cmake --build "$build" --parallel "$(nproc)"
native=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)") || native=$?
native_seconds=$((SECONDS - started))

windows=0
bash "$root/scripts/test-windows-qt.sh" || windows=$?

echo "test.sh: native CTest $([ $native -eq 0 ] && echo passed || echo FAILED) (${native_seconds} s with its build)," \
    "Windows CTest under wine $([ $windows -eq 0 ] && echo passed || echo FAILED)" \
    "($((SECONDS - started - native_seconds)) s with the Qt set-up and its build)"
[ $native -eq 0 ] && [ $windows -eq 0 ]
