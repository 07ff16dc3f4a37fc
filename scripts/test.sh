#!/usr/bin/env bash
# Builds everything and runs every test: the host harness, the model tests,
# the export checks and the Octave tests, then the harness and model tests
# once more under AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages

configure_and_build "$repo_root/build" -DCHAIN_BUILD_TESTS=ON
(cd "$repo_root/build" && ctest --output-on-failure -j "$jobs")

configure_and_build "$repo_root/build-sanitize" -DCHAIN_BUILD_TESTS=ON -DCHAIN_SANITIZE=ON \
  -DCHAIN_WITH_OCTAVE=OFF
(cd "$repo_root/build-sanitize" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")
