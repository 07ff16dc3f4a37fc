#!/usr/bin/env bash
# Builds the models and their tests for 64-bit Arm Linux with Debian's cross
# compiler and runs them through qemu-user, in build-aarch64/: there the
# instruction-set paths compile to nothing, chain4_rollout_many's sample
# loop is the scalar one and the exact sine/cosine is the library call.
# GoogleTest is compiled for the target from Debian's sources
# (/usr/src/googletest).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${developer_packages[@]}" "${cross_packages[@]}"

dir=$repo_root/build-aarch64
toolchain=$repo_root/cmake/aarch64-linux-gnu.cmake
model_tests=(test_chain4_inverse_model test_chain4_forward_model test_chain2_forward_model
             test_rollout_schedule test_exact_sincos test_chain4_rollout_many_lanes)

if [ ! -f "$dir/googletest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$dir/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dir/googletest" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$dir/googletest-build" -j "$jobs" >/dev/null
  cmake --install "$dir/googletest-build" >/dev/null
fi
cmake -S "$repo_root" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_FIND_ROOT_PATH="$dir/googletest" -DCHAIN_WITH_OCTAVE=OFF \
  -DCHAIN_BUILD_BENCHMARKS=OFF -DCHAIN_BUILD_TESTS=ON >/dev/null
cmake --build "$dir/build" -j "$jobs" --target "${model_tests[@]}"
status=0
for t in "${model_tests[@]}"; do
  echo "== $t (aarch64, qemu-user)"
  qemu-aarch64 -L /usr/aarch64-linux-gnu "$dir/build/tests/$t" --gtest_brief=1 || status=1
done
exit $status
