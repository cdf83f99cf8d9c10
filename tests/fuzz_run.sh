#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs
# each for a bounded time from its checked-in corpus. Exits 0 when no target
# found anything, 1 on a finding (the input is kept under the work folder),
# 77 when clang or its fuzzer runtime is missing.
#
#   tests/fuzz_run.sh [SECONDS]     (default 30 per target; the targets run side by side)
#
# Environment: VS_FUZZ_BUILD_DIR (default build-fuzz), VS_FUZZ_WORK_DIR
# (default: a new temporary folder), VS_FUZZ_JOBS (build jobs, default nproc).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
build_dir="${VS_FUZZ_BUILD_DIR:-build-fuzz}"
targets=(picture turtle text)

if ! command -v clang++ > /dev/null; then
  echo "fuzz_run: clang++ is missing, the fuzzers are not built"
  exit 77
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2> /dev/null; then
  echo "fuzz_run: clang++ has no libFuzzer runtime (libclang-rt-dev), the fuzzers are not built"
  exit 77
fi

mkdir -p "$build_dir"
# Warnings do not stop this build: clang may warn where g++, the project's
# compiler, does not.
cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVS_BUILD_FUZZERS=ON -DVS_BUILD_BENCHMARKS=OFF -DVS_WARNINGS_AS_ERRORS=OFF \
  > "$build_dir/configure.log" 2>&1 ||
  { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" --target fuzzers -j "${VS_FUZZ_JOBS:-$(nproc)}"

work="${VS_FUZZ_WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/vs-fuzz.XXXXXX")}"
mkdir -p "$work"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  # New inputs go to the work folder; the checked-in corpus is only read.
  "$build_dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$t-" "$work/$t" "fuzz/corpus/$t" \
    > "$work/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
    echo "fuzz_run: $t: no finding, $runs inputs in $seconds s"
  else
    status=1
    echo "fuzz_run: $t: FINDING, see $work/$t.log and $work/$t-*"
    tail -n 40 "$work/$t.log"
  fi
done
if [ "$status" -eq 0 ] && [ -z "${VS_FUZZ_WORK_DIR:-}" ]; then rm -rf "$work"; fi
exit "$status"
