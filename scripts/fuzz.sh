#!/usr/bin/env bash
# Builds the export-file fuzzer (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, straight from the model's sources and the
# platform core's file saving) and runs it.
#
#   scripts/fuzz.sh SECONDS [work-directory]
#
# Seeds come from fuzz/corpus, which the run never changes; what the run
# finds new goes to the work directory's corpus. Prints the executions count.
# Exit status: 0 when nothing was found, 1 on a finding (the input is kept in
# the work directory and shown), 77 when this machine has no clang fuzzer
# runtime (said plainly; nothing is reported as passed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [work-directory]}
work=${2:-${TARVIK_FUZZ_BUILD_DIR:-$root/build-fuzz}}
skip_status=77

skip() {
    echo "fuzz: SKIPPED, $*" >&2
    echo "fuzz: the export-file fuzzer did not run (install it with scripts/setup.sh)." >&2
    exit "$skip_status"
}

clang=$(command -v clang++-14 || command -v clang++ || true)
[ -n "$clang" ] || skip "clang (clang-14) is missing"
mkdir -p "$work"
work=$(cd "$work" && pwd)

sanitize=(-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
probe=$work/probe.cpp
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' >"$probe"
"$clang" "${sanitize[@]}" "$probe" -o "$work/probe" 2>/dev/null ||
    skip "clang cannot build a fuzzer here (libclang-rt-14-dev is missing)"
rm -f "$probe" "$work/probe"

fuzzer=$work/fuzz_exportfile
sources=("$root"/model/*.cpp "$root/platform/ReadFile_unix.cpp" "$root/platform/SafeFile_unix.cpp"
    "$root/platform/Utf8Text.cpp" "$root/fuzz/fuzz_exportfile.cpp")
flags_file=$root/cmake/warning-flags.txt
mapfile -t warnings < <(grep '^-' "$flags_file")
if [ ! -x "$fuzzer" ] || [ -n "$(find "${sources[@]}" "$root"/model/*.h "$root"/platform/*.h "$flags_file" -newer "$fuzzer" 2>/dev/null)" ]; then
    "$clang" -std=c++17 -g -O1 "${sanitize[@]}" "${warnings[@]}" -Werror \
        -I "$root/model" -I "$root/platform" "${sources[@]}" -o "$fuzzer.new"
    mv "$fuzzer.new" "$fuzzer"
fi

mkdir -p "$work/corpus"
# The target writes two small files per input: keep them in memory when we can.
files=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "$work")/tarvik-fuzz.XXXXXX")
trap 'rm -rf "$files"' EXIT
rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*
log=$work/fuzz.log
status=0
TARVIK_FUZZ_DIR="$files" \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -dict="$root/fuzz/exportfile.dict" \
    -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "$root/fuzz/corpus" >"$log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
echo "fuzz: ${executions:-0} executions in $seconds s, $(find "$work/corpus" -type f | wc -l) inputs in its corpus"
if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|SUMMARY|runtime error|export file fuzzer|Test unit written' "$log" | head -n 20 >&2 || true
    for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
        [ -e "$artifact" ] || continue
        echo "fuzz: finding kept in $artifact:" >&2
        od -c "$artifact" | head -n 20 >&2
    done
    echo "fuzz: FAILED (full log: $log)" >&2
    exit 1
fi
echo "fuzz: nothing found"
