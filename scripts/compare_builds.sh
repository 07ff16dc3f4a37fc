#!/usr/bin/env bash
# Proves that a change moved no output bit: builds the MATLAB-flavour
# modules of git revision REV and of the current working tree (uncommitted
# edits included), then makes R random valid calls per module to both builds
# through the stand-in host and compares every output byte
# (tests/harness/compare_builds.cpp).  It runs the comparison twice: once
# as the machine is, once with the C library's baseline (non-FMA) builds
# forced, GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA.
#
#   scripts/compare_builds.sh [--once] [--seed S] REV [R] [-- compare_builds options]
#
#   REV         any git revision (main, HEAD~3, a commit); its tree is taken
#               with git archive, so no worktree is added
#   R           calls per module (default 100000)
#   --once      skip the run with the baseline builds forced
#   --seed S    seed of the random calls (default 1)
#   after --    passed on, e.g. --module chain2_rollout --show 10
#
# Per module it prints the calls, how many were identical, differed only in
# the sign or payload of NaNs, differed (the first few with their inputs in
# hex and a replay line), and differed in their errors or warnings (a
# separate category: a build may add a warning or refuse an input).  Exit
# status 1 when any output differs.
#
# Builds: REV's in build-compare/revs/<commit> (reused, a commit never
# changes), the working tree's in build-compare; $COMPARE_JOBS parallel
# jobs (default 3).
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${COMPARE_JOBS:-3}
once=0
seed=1
passed=()
positional=()
while [ $# -gt 0 ]; do
  case $1 in
    --once) once=1; shift ;;
    --seed) seed=$2; shift 2 ;;
    --) shift; passed=("$@"); break ;;
    -h|--help) sed -n '2,27p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) positional+=("$1"); shift ;;
  esac
done
if [ ${#positional[@]} -lt 1 ] || [ ${#positional[@]} -gt 2 ]; then
  echo "usage: scripts/compare_builds.sh [--once] [--seed S] REV [R] [-- options]" >&2
  exit 2
fi
rev=${positional[0]}
calls=${positional[1]:-100000}

commit=$(git -C "$repo_root" rev-parse --verify "$rev^{commit}")
build_root=$repo_root/build-compare
rev_dir=$build_root/revs/$commit

# The module targets a tree's CMake build defines, from its modules.txt.
module_targets() {
  awk '$1 == "module" { print $2 "_mexa64" }' "$1/modules.txt"
}

cmake_options=(-DCMAKE_BUILD_TYPE=Release -DCHAIN_WITH_OCTAVE=OFF -DCHAIN_BUILD_BENCHMARKS=OFF)

echo "== building the modules of $rev ($commit)"
if [ ! -f "$rev_dir/src/modules.txt" ]; then
  rm -rf "$rev_dir"
  mkdir -p "$rev_dir/src"
  git -C "$repo_root" archive --format=tar "$commit" | tar -x -C "$rev_dir/src"
fi
cmake -S "$rev_dir/src" -B "$rev_dir/build" "${cmake_options[@]}" -DCHAIN_BUILD_TESTS=OFF \
  >"$rev_dir/configure.log" || { cat "$rev_dir/configure.log"; exit 2; }
# shellcheck disable=SC2046
cmake --build "$rev_dir/build" -j "$jobs" --target $(module_targets "$rev_dir/src") \
  >"$rev_dir/build.log" 2>&1 || { tail -40 "$rev_dir/build.log"; exit 2; }

echo "== building the modules of the working tree"
mkdir -p "$build_root"
cmake -S "$repo_root" -B "$build_root" "${cmake_options[@]}" -DCHAIN_BUILD_TESTS=ON \
  >"$build_root/configure.log" 2>&1 || { cat "$build_root/configure.log"; exit 2; }
# shellcheck disable=SC2046
cmake --build "$build_root" -j "$jobs" --target compare_builds $(module_targets "$repo_root") \
  >"$build_root/build.log" 2>&1 || { tail -40 "$build_root/build.log"; exit 2; }

status=0
compare() {
  "$build_root/tests/compare_builds" --a "$rev_dir/build/matlab" --b "$build_root/matlab" \
    --calls "$calls" --seed "$seed" ${passed[@]+"${passed[@]}"} && return 0
  local rc=$?
  [ "$rc" -gt "$status" ] && status=$rc
  return 0
}

echo
echo "== A: $rev, B: working tree; the C library as it picks for this CPU"
compare
if [ "$once" -eq 0 ]; then
  echo
  echo "== the same calls with the C library's baseline builds (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA)"
  GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA compare
fi
exit "$status"
