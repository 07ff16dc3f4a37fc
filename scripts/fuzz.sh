#!/usr/bin/env bash
# Builds the libFuzzer targets (one per module, ASan+UBSan, clang) in
# build-fuzz/ and runs each for a bounded time.  Exits non-zero on any
# finding (crash, sanitizer report, leak, timeout, out-of-memory) and prints
# the reproducer.
#
#   scripts/fuzz.sh [seconds-per-module]      (default 30)
#
# Environment: FUZZ_PARALLEL=n runs n modules at once (default 1); each
# module's fuzzer runs on one core.  FUZZ_MODULES="a b" limits the run to
# those modules; FUZZ_BUILD_DIR another build tree (default build-fuzz/).
# New corpus entries go to <tree>/fuzz-corpus/<module>/
# (kept between runs), findings to <tree>/fuzz-findings/<module>/; the
# committed seeds in tests/fuzz/corpus/ are read, never written.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${user_packages[@]}" "${developer_packages[@]}"

seconds=${1:-30}
parallel=${FUZZ_PARALLEL:-1}
build_jobs=$(( jobs < 8 ? jobs : 8 ))
dir=${FUZZ_BUILD_DIR:-$repo_root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$repo_root" -B "$dir" -DCHAIN_FUZZ=ON -DCHAIN_WITH_OCTAVE=OFF \
  -DCHAIN_BUILD_TESTS=OFF -DCHAIN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" --target fuzzers -j "$build_jobs"

modules=${FUZZ_MODULES:-$(cd "$dir/fuzz" && ls fuzz_* | sed 's/^fuzz_//')}
mkdir -p "$dir/fuzz-logs"

run_one() {
  local module=$1
  local corpus="$dir/fuzz-corpus/$module" findings="$dir/fuzz-findings/$module"
  local seeds="$repo_root/tests/fuzz/corpus/$module"
  mkdir -p "$corpus" "$findings"
  [ -d "$seeds" ] || seeds=
  "$dir/fuzz/fuzz_$module" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" $seeds >"$dir/fuzz-logs/$module.log" 2>&1
}

pids=()
names=()
for module in $modules; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  run_one "$module" &
  pids+=($!)
  names+=("$module")
done

status=0
for i in "${!pids[@]}"; do
  module=${names[$i]}
  log="$dir/fuzz-logs/$module.log"
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz $module: ${runs:-?} executions in ${seconds} s, no finding"
  else
    status=1
    echo "fuzz $module: FINDING (log $log)"
    grep -E '^==[0-9]+==ERROR|SUMMARY|runtime error|Test unit written to|ERROR: libFuzzer' "$log" | head -20
    echo "reproduce: FUZZ_VERBOSE=1 $dir/fuzz/fuzz_$module <the unit above>"
  fi
done
exit $status
