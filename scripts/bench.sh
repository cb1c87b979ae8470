#!/usr/bin/env bash
# Builds Release with the benchmarks and runs each of them; arguments go to every
# benchmark. On a virtual X display (Xvfb), so that start-up and painting are
# measured with a real window system's costs. The figures are printed; nothing
# is asserted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_BENCH_BUILD_DIR:-$root/build-bench}

TARVIK_SETUP_EXTRA="xvfb xauth" bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_BENCH=ON \
    -DTARVIK_BUILD_TESTS=OFF -DTARVIK_WERROR=ON
cmake --build "$build" --parallel "$(nproc)"

echo "Display: Xvfb (xcb platform)"
launch=(xvfb-run -a -s "-screen 0 1280x1024x24")

status=0
for bench in "$build"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "${launch[@]}" "$bench" "$@" || status=$?
done
exit $status
