#!/usr/bin/env bash
# readme_blocks_test.sh OCTAVE_CLI MODULE_DIR WORK_DIR
# Runs every ```matlab block of README.md in octave-cli as it is written,
# with its placeholder paths filled in: /path/to/repo is a copy of the
# repository made for the test (so the blocks' builds and packages land
# there), its build/octave the CMake-built modules in MODULE_DIR, its
# build/package the tarball scripts/package.sh makes, /home/me a folder of
# the test.  The blocks of one README section run in one session, in
# order, the later ones on what the earlier ones left; a block without an
# addpath or pkg line of its own finds the modules and the toolbox on the
# path, as a reader who has followed the Quick start does.  Packages go to
# a prefix of the test, never to Octave's own lists or the user's.  A
# block that needs a cluster, or the parallel package where it is not
# installed, is skipped with a line saying so.  Passes when every block
# ran without an error.
set -uo pipefail
octave=$1 modules=$2 work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$here/../.." && pwd)
mkdir -p "$work"
tmp=$(mktemp -d "$work/readme-blocks.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# The repository as a reader has it, without builds.
mkdir -p "$tmp/repo" "$tmp/home-me" "$tmp/home"
tar -C "$repo_root" --exclude='./build*' --exclude=./.git --exclude=./.cache -cf - . |
  tar -C "$tmp/repo" -xf -
"$tmp/repo/scripts/package.sh" "$tmp/package" >/dev/null || { echo "scripts/package.sh failed"; exit 1; }

# Each block in a file of its own, named by the README line it starts on;
# a list of them per section, in order.
mkdir -p "$tmp/blocks"
awk -v out="$tmp/blocks" '
  /^## / { section++ }
  /^[[:space:]]*```matlab[[:space:]]*$/ { inside = 1; file = sprintf("%s/line_%d.m", out, NR);
                              print file >> sprintf("%s/section_%03d", out, section); next }
  /^[[:space:]]*```/ && inside { inside = 0; next }
  inside { print > file }
' "$repo_root/README.md"
ls "$tmp"/blocks/section_* >/dev/null 2>&1 || { echo "no matlab blocks found in README.md"; exit 1; }
# The placeholders: the module folder before the repository itself.
sed -i -e "s|/path/to/repo/build/octave|$modules|g" -e "s|/path/to/repo/build/package|$tmp/package|g" \
       -e "s|/path/to/repo|$tmp/repo|g" -e "s|/home/me|$tmp/home-me|g" "$tmp"/blocks/line_*.m

global_list=$(HOME=$tmp/home "$octave" --norc --no-history --eval "disp(pkg('global_list'))" 2>/dev/null | head -n 1)
has_parallel=$(HOME=$tmp/home "$octave" --norc --no-history --eval \
  "disp(~isempty(pkg('list', 'parallel')))" 2>/dev/null | tail -n 1)

failed=0 blocks=0
for list in "$tmp"/blocks/section_*; do
  script=$tmp/run.m
  {
    cat <<OCTAVE
warning('off', 'Octave:gnuplot-graphics'); graphics_toolkit('gnuplot');
set(0, 'defaultfigurevisible', 'off');
global_packages = {};
if exist('$global_list', 'file')
  global_packages = getfield(load('$global_list'), 'global_packages');
  global_packages = global_packages(~cellfun(@(d) strcmp(d.name, 'pendulum_chain'), global_packages));
end
save('-text', '$tmp/global_packages', 'global_packages'); clear global_packages;
pkg global_list '$tmp/global_packages';
pkg prefix '$tmp/prefix' '$tmp/prefix'; pkg local_list '$tmp/octave_packages';
OCTAVE
    # A block's error names the block; the next one still runs.
    while read -r block; do
      line=${block##*line_}; line=${line%.m}
      blocks=$((blocks + 1))
      if grep -q 'pconnect' "$block"; then
        echo "disp('README line $line: skipped, it needs a cluster of pserver machines');"
        continue
      fi
      if grep -q 'pkg load parallel' "$block" && [ "$has_parallel" != 1 ]; then
        echo "disp('README line $line: skipped, the parallel package is not installed');"
        continue
      fi
      grep -qE 'addpath|pkg (install|load pendulum_chain)' "$block" || echo "addpath('$modules'); addpath('$tmp/repo/toolbox');"
      echo "disp('README line $line');"
      # Failures go to a file: a block may clear the workspace.
      echo "try, source('$block'); catch err__"
      echo "  fid__ = fopen('$tmp/failed.txt', 'a');"
      echo "  fprintf(fid__, 'README line $line: %s: %s\\n', err__.identifier, err__.message); fclose(fid__);"
      echo "end"
    done <"$list"
    cat <<'OCTAVE'
close all;
disp('README SECTION COMPLETE');
OCTAVE
  } >"$script"
  output=$(cd "$tmp/home" && HOME=$tmp/home timeout 600 "$octave" --norc --no-history --no-window-system \
             "$script" 2>&1 </dev/null)
  status=$?
  printf '%s\n' "$output" | grep -E '^README line' || true
  if [ -s "$tmp/failed.txt" ]; then
    cat "$tmp/failed.txt"; rm "$tmp/failed.txt"
    failed=1
  elif [ $status -ne 0 ] || ! grep -qxF 'README SECTION COMPLETE' <<<"$output"; then
    printf '%s\n' "$output" | tail -n 30
    echo "a README block failed (above)"
    failed=1
  fi
done
[ $failed -eq 0 ] || exit 1
echo "all $blocks matlab blocks of README.md ran"
