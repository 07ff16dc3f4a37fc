#!/usr/bin/env bash
# Builds the modules (the build log goes to build/demo-build.log), runs the
# demo of every module and the worked example of control (a swing-up and an
# LQR of the four-link chain) in GNU Octave and draws the pictures into
# build/pictures/.  Needs only the user set of Debian packages
# (user_packages in scripts/common.sh): the tests and benchmarks, which
# need more, are not built here.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${user_packages[@]}"
mkdir -p "$repo_root/build"
log=$repo_root/build/demo-build.log
echo "Building the modules (log: $log) ..."
if ! configure_and_build "$repo_root/build" -DCHAIN_BUILD_TESTS=OFF -DCHAIN_BUILD_BENCHMARKS=OFF \
     -DCHAIN_WITH_OCTAVE=ON >"$log" 2>&1; then
  tail -n 30 "$log"
  echo "The build failed; the whole log is $log"
  exit 1
fi
pictures=$repo_root/build/pictures
octave-cli --norc --no-history --no-window-system --eval "
  addpath('$repo_root/toolbox'); addpath('$repo_root/build/octave');
  demo_chains();
  fprintf('\n'); control = demo_chain4_control('$pictures');
  files = [draw_chain_pictures('$pictures'), control.files];
  fprintf('\nPictures:\n'); fprintf('  %s\n', files{:});" </dev/null
