#!/usr/bin/env bash
# Builds everything and runs every test: the host harness, the model tests,
# the export checks and the Octave tests; then all of them but the package
# tests again with the C library held to its baseline sincos build (glibc
# picks its FMA build on CPUs with FMA and AVX2, and the modules must give
# the library's bits under either); the Python package's tests
# (scripts/test_python.sh) come before both; then the harness and model tests once
# more under AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${user_packages[@]}" "${developer_packages[@]}" "${python_packages[@]}"

configure_and_build "$repo_root/build" -DCHAIN_BUILD_TESTS=ON -DCHAIN_BUILD_BENCHMARKS=ON
# The Python package, from a wheel in a venv of its own, under both builds;
# first, as CTest's cross-host test calls the package in that venv.
bash "$repo_root/scripts/test_python.sh"
(cd "$repo_root/build" && ctest --output-on-failure -j "$jobs")
(cd "$repo_root/build" &&
  GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA \
  ctest --output-on-failure -j "$jobs" -E '^package_|[.]library_baseline$')

configure_and_build "$repo_root/build-sanitize" -DCHAIN_BUILD_TESTS=ON -DCHAIN_SANITIZE=ON \
  -DCHAIN_WITH_OCTAVE=OFF
(cd "$repo_root/build-sanitize" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")
