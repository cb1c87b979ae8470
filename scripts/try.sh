#!/usr/bin/env bash
# Tries a run without the solver: sets up and builds tarvik, lays out a small
# installation with a stand-in solver version and a sample study, and starts
# the program on that study.
#
#   scripts/try.sh [directory]      (default: ~/tarvik-try)
#
# The layout, as the program expects it (the versions stand beside the
# program's own directory):
#   <directory>/Code_Aster/launcher/tarvik             the program
#   <directory>/Code_Aster/16.4/bin/run_aster.bat      the stand-in run script
#   <directory>/studies/beam/beam.export               the sample study
# An existing layout is refreshed; the sample study is kept once written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_BUILD_DIR:-$root/build-release}
target=${1:-$HOME/tarvik-try}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target tarvik

install=$target/Code_Aster
bin=$install/16.4/bin
study=$target/studies/beam
mkdir -p "$install/launcher" "$bin" "$study"
# A copy, not a link: the program looks for versions beside its real directory.
cp -f "$build/gui/tarvik" "$install/launcher/tarvik"

# The run script: shows what it was given, then has a "python.exe" compute
# while a "tee.exe" copies its output, as the solver does; Abort ends the
# python.exe, Kill everything.
cat >"$bin/run_aster.bat" <<'EOF'
#!/bin/sh
# Stand-in for the solver's run script (not the solver).
bin=$(cd "$(dirname "$0")" && pwd)
echo "run_aster stand-in, version $(basename "$(dirname "$bin")")"
echo "export file: $1"
echo "working directory: $(pwd)"
echo "---- study as the solver reads it ----"
cat "$1"
echo "--------------------------------------"
"$bin/python.exe" | "$bin/tee.exe"
echo "run_aster stand-in: end of the run"
EOF
cat >"$bin/python.exe" <<'EOF'
#!/bin/sh
# Stand-in for the solver's computation: a step every half second for a minute.
step=1
while [ $step -le 120 ]; do
    echo "step $step / 120: residual 1e-$(( step % 9 + 1 ))"
    step=$((step + 1))
    sleep 0.5
done
echo "computation ended"
EOF
ln -sf "$(command -v tee)" "$bin/tee.exe"
chmod +x "$bin/run_aster.bat" "$bin/python.exe"

if [ ! -e "$study/beam.export" ]; then
    printf 'P actions make_etude\nP memory_limit 2048\nP time_limit 900\nP ncpus 1\nP mpi_nbcpu 1\nP mode interactif\nF comm beam.comm D 1\nF mail beam.mail D 20\nF mess beam.mess R 6\n' \
        >"$study/beam.export"
    printf 'DEBUT()\nFIN()\n' >"$study/beam.comm"
    printf 'COOR_3D\nFINSF\nFIN\n' >"$study/beam.mail"
fi

echo "Starting $install/launcher/tarvik on $study/beam.export"
exec "$install/launcher/tarvik" "$study/beam.export"
