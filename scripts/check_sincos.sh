#!/usr/bin/env bash
# scripts/check_sincos.sh [SCALE]
#
# The exact lane sine/cosine against the C library's sincos, bit for bit,
# on SCALE times the tests' 10^8 arguments (default 10: about 10^9) with a
# fresh seed, under both library builds: as the machine gives it and with
# glibc held to its baseline build.  Builds the test in build/ first.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
scale=${1:-10}
seed=${EXACT_SINCOS_TEST_SEED:-$(date +%s)}
cmake -S "$repo_root" -B "$repo_root/build" -DCHAIN_BUILD_TESTS=ON >/dev/null
cmake --build "$repo_root/build" -j "$jobs" --target test_exact_sincos
test=$repo_root/build/tests/test_exact_sincos
echo "scale $scale, seed $seed (EXACT_SINCOS_TEST_SEED=$seed repeats this run)"
status=0
for tunables in "" "glibc.cpu.hwcaps=-AVX2,-FMA"; do
  echo "== GLIBC_TUNABLES=${tunables:-(unset)}"
  EXACT_SINCOS_TEST_SCALE=$scale EXACT_SINCOS_TEST_SEED=$seed GLIBC_TUNABLES=$tunables \
    "$test" --gtest_brief=1 || status=1
done
exit $status
