#!/usr/bin/env bash
# test_package.sh OCTAVE_CLI MODULE_DIR WORK_DIR
# Makes the Octave package with scripts/package.sh, installs it into a
# fresh prefix under WORK_DIR (never into Octave's own package list), and
# checks what a user of the package gets: every module runs and gives the
# bits of the CMake-built modules in MODULE_DIR on a fixed set of calls,
# help NAME prints the module's help, test NAME passes the module's own
# blocks, demo NAME draws, the batch function runs on workers; then it
# uninstalls and checks that nothing is left.
set -euo pipefail
octave=$1 modules=$2 work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$here/../.." && pwd)
mkdir -p "$work"
tmp=$(mktemp -d "$work/package-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
run_octave() {
  timeout 300 "$octave" --norc --no-history --no-window-system --eval "$1" </dev/null
}

tarball=$("$repo_root/scripts/package.sh" "$tmp" | tail -n 1)
echo "package: $tarball"
global_list=$(run_octave "disp(pkg('global_list'))" 2>/dev/null | head -n 1)
global_before=$(cat "$global_list" 2>/dev/null || true)

run_octave "addpath('$modules'); addpath('$here');
  fid = fopen('$tmp/cmake.txt', 'w'); fputs(fid, package_calls()); fclose(fid);"

# pkg install runs make with one job per core unless told otherwise.
marker="PACKAGE TEST COMPLETE"
OMP_NUM_THREADS=4 run_octave "
  pkg prefix '$tmp/prefix' '$tmp/prefix'; pkg local_list '$tmp/octave_packages';
  pkg install -local '$tarball';
  pkg load pendulum_chain
  addpath('$here');
  names = {'chain4_dynamics_terms', 'chain4_rollout_many', 'chain2_linearize', 'chain2_rollout', 'attractor_rollout'};
  warning('off', 'Octave:gnuplot-graphics'); graphics_toolkit('gnuplot');
  set(0, 'defaultfigurevisible', 'off');
  for k = 1:numel(names)
    n = names{k};
    w = which(n);
    assert(strncmp(w, '$tmp/prefix', numel('$tmp/prefix')) && strcmp(w(end-3:end), '.mex'), '%s resolves to %s', n, w);
    text = help(n);
    assert(~isempty(strfind(text, upper(n))), 'help %s: %s', n, text);
    [passed, total] = test(n);
    assert(total >= 4 && passed == total, 'test %s: %d of %d passed', n, passed, total);
    close all; demo(n, 1);
    assert(~isempty(get(0, 'children')), 'demo %s drew nothing', n);
    close all;
  end
  fid = fopen('$tmp/cmake.txt'); ref = fread(fid, Inf, 'char=>char')'; fclose(fid);
  assert(strcmp(package_calls(), ref), 'the package modules differ from the CMake build');
  pkg load parallel
  X = randn(8, 1000); U = randn(4, 1000); p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
  assert(isequal(chain4_rollout_parallel(X, U, 0.1, p{:}, 0.001, 3), chain4_rollout_many(X, U, 0.1, p{:}, 0.001)));
  pkg unload pendulum_chain
  pkg uninstall -local pendulum_chain
  assert(isempty(pkg('list', 'pendulum_chain')));
  disp('$marker');
" 2>&1 | tee "$tmp/log.txt"
grep -qxF "$marker" "$tmp/log.txt" || { echo "the package test did not run to completion"; exit 1; }
leftover=$(find "$tmp/prefix" -mindepth 1 2>/dev/null | head -n 5)
[ -z "$leftover" ] || { echo "left after uninstall: $leftover"; exit 1; }
[ "$(cat "$global_list" 2>/dev/null || true)" == "$global_before" ] ||
  { echo "Octave's own package list $global_list changed"; exit 1; }
echo "package installed, tested and uninstalled"
