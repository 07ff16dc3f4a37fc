#!/usr/bin/env bash
# Builds every module and runs the demo in GNU Octave.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages
configure_and_build "$repo_root/build" -DCHAIN_BUILD_TESTS=ON
octave-cli --norc --no-history --no-window-system --eval "
  addpath('$repo_root/toolbox'); addpath('$repo_root/build/octave');
  demo_chains" </dev/null
