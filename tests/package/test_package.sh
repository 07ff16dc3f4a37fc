#!/usr/bin/env bash
# test_package.sh OCTAVE_CLI MODULE_DIR WORK_DIR
# Makes the Octave package with scripts/package.sh, installs it into a
# fresh prefix under WORK_DIR (never into Octave's own package lists), and
# checks what a user of the package gets: help pendulum_chain lists what
# the package ships, every module runs and gives the
# bits of the CMake-built modules in MODULE_DIR on a fixed set of calls,
# help NAME prints the module's help, test NAME passes the module's own
# blocks, demo NAME draws, the batch function runs on workers, and that
# pkg install and pkg load print no line but Octave's own; then it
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

run_octave "addpath('$modules'); addpath('$here'); addpath('$repo_root/tests/octave');
  fid = fopen('$tmp/cmake.txt', 'w'); fputs(fid, package_calls()); fclose(fid);"

marker="PACKAGE TEST COMPLETE"
# The test judges the package it installs and nothing else: Octave works on
# copies of its package lists in which no pendulum_chain entry exists (a
# user's earlier global install, even of a folder since deleted, would
# otherwise shadow this one and refuse a local uninstall).
lists="pkg global_list '$tmp/global_packages';
  pkg prefix '$tmp/prefix' '$tmp/prefix'; pkg local_list '$tmp/octave_packages';"
# Installing and loading print Octave's own lines and nothing else: no
# warning, no line of the build.  pkg install runs make with one job per
# core unless told otherwise.
OMP_NUM_THREADS=4 run_octave "
  global_packages = {};
  if exist('$global_list', 'file')
    global_packages = getfield(load('$global_list'), 'global_packages');
    global_packages = global_packages(~cellfun(@(d) strcmp(d.name, 'pendulum_chain'), global_packages));
  end
  save('-text', '$tmp/global_packages', 'global_packages');
  $lists
  pkg install -local '$tarball';
  pkg load pendulum_chain
" >"$tmp/install.txt" 2>&1 || { cat "$tmp/install.txt"; echo "pkg install or pkg load failed"; exit 1; }
news="For information about changes from previous versions of the pendulum_chain package, run 'news pendulum_chain'."
if grep -vxF -e "$news" -e '' "$tmp/install.txt" >/dev/null; then
  cat "$tmp/install.txt"
  echo "pkg install and pkg load printed more than Octave's own lines (above)"
  exit 1
fi
echo "pkg install and pkg load printed nothing but Octave's own lines"

OMP_NUM_THREADS=4 run_octave "
  $lists
  pkg load pendulum_chain
  addpath('$here'); addpath('$repo_root/tests/octave');
  names = unique({valid_calls().name}, 'stable');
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
  % help pendulum_chain and Contents.m list only what the package ships.
  here_dir = fileparts(which('chain_positions'));
  for listing = {help('pendulum_chain'), fileread(fullfile(here_dir, 'Contents.m'))}
    listed = regexp(listing{1}, '(?m)^[%\s]+(\w+)\s+- ', 'tokens');
    assert(numel(listed) >= 9, 'a function list of %d names', numel(listed));
    for k = 1:numel(listed)
      assert(exist(listed{k}{1}) ~= 0, 'listed but not installed: %s', listed{k}{1});
    end
  end
  fid = fopen('$tmp/cmake.txt'); ref = fread(fid, Inf, 'char=>char')'; fclose(fid);
  assert(strcmp(package_calls(), ref), 'the package modules differ from the CMake build');
  X = randn(8, 1000); U = randn(4, 1000); p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
  assert(isequal(chain4_rollout_parallel(X, U, 0.1, p{:}, 0.001, 3), chain4_rollout_many(X, U, 0.1, p{:}, 0.001)));
  assert(exist('chain4_rollout_chunk') == 0, 'the batch function''s helper is not private');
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
