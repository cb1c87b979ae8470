#!/usr/bin/env bash
# Builds Release with the benchmarks and runs each of them; arguments go to every
# benchmark. Under a virtual X display (Xvfb) when it is installed, else on
# Qt's offscreen platform. The figures are printed; nothing is asserted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_BENCH_BUILD_DIR:-$root/build-bench}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_BENCH=ON \
    -DTARVIK_BUILD_TESTS=OFF -DTARVIK_WERROR=ON
cmake --build "$build" --parallel "$(nproc)"

if command -v xvfb-run >/dev/null 2>&1; then
    echo "Display: Xvfb (xcb platform)"
    launch=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
    echo "Display: none, Qt offscreen platform (xvfb is not installed)"
    export QT_QPA_PLATFORM=offscreen
    launch=()
fi

status=0
for bench in "$build"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "${launch[@]}" "$bench" "$@" || status=$?
done
exit $status
