#!/usr/bin/env bash
# Makes the Octave package tarball of the modules and prints its path as
# the last line:  scripts/package.sh [output-folder]   (default build/package)
#
# The tarball holds DESCRIPTION, COPYING, INDEX, NEWS, the user functions
# in inst/, and src/ with the module sources, modules.txt, the users' build
# function toolbox/build_chain_modules.m with the help files, and a
# Makefile: every source modules.txt lists (read by cmake/ModuleList.cmake)
# and every header it includes (quoted includes, relative to the repository
# root), whatever folders they live in.  pkg install runs the Makefile, which
# runs build_chain_modules: the package is built as users build the modules,
# from the one list, with its flags, each help file beside its module.
set -euo pipefail
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
outdir=${1:-$repo_root/build/package}
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)

name=$(sed -n 's/^Name: *//p' "$repo_root/DESCRIPTION")
version=$(sed -n 's/^Version: *//p' "$repo_root/DESCRIPTION")
stage=$(mktemp -d "$outdir/stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
pkgdir=$stage/$name-$version
mkdir -p "$pkgdir/inst" "$pkgdir/src/toolbox"

cp "$repo_root/DESCRIPTION" "$repo_root/COPYING" "$repo_root/INDEX" "$repo_root/NEWS" "$pkgdir/"
# What modules.txt lists: the sources and the user functions.
module_list() { cmake -DCHAIN_PRINT="$1" -P "$repo_root/cmake/ModuleList.cmake"; }
sources=$(module_list sources)
user_files=$(module_list user)
# The user functions (the package's overview, which its INDEX names, among them).
for f in $user_files; do
  cp "$repo_root/$f" "$pkgdir/inst/"
done
# The batch function's helpers, private to it.
mkdir -p "$pkgdir/inst/private"
cp "$repo_root"/toolbox/private/*.m "$pkgdir/inst/private/"

# Each listed source and the closure of its quoted includes.
declare -A copied
copy_with_includes() {
  local rel=$1 inc
  [ -n "${copied[$rel]:-}" ] && return 0
  copied[$rel]=1
  [ -f "$repo_root/$rel" ] || { echo "missing source: $rel" >&2; exit 1; }
  mkdir -p "$pkgdir/src/$(dirname "$rel")"
  cp "$repo_root/$rel" "$pkgdir/src/$rel"
  for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$repo_root/$rel"); do
    if [ -f "$repo_root/$inc" ]; then
      copy_with_includes "$inc"
    elif [ ! -f "$repo_root/$(dirname "$rel")/$inc" ]; then
      echo "$rel includes \"$inc\", which is not in the tree" >&2; exit 1
    else
      copy_with_includes "$(dirname "$rel")/$inc"
    fi
  done
}
for src in $sources; do copy_with_includes "$src"; done
cp "$repo_root/modules.txt" "$pkgdir/src/"
cp "$repo_root/toolbox/build_chain_modules.m" "$pkgdir/src/toolbox/"
cp -r "$repo_root/toolbox/help" "$pkgdir/src/toolbox/"

cat >"$pkgdir/src/Makefile" <<'MAKEFILE'
# Written by scripts/package.sh.  pkg install runs this with OCTAVE and
# OCTAVE_CONFIG set; it builds the modules with build_chain_modules, from
# modules.txt with its flags, into the folder pkg install gives the compiled
# modules, each with its help file beside it, so that help, test and demo
# find it there.  Both folders are given as absolute paths: a relative
# path on Octave's load path is dropped, with a warning, after a cd.
OCTAVE ?= octave-cli
OCTAVE_CONFIG ?= octave-config
ARCH := $(shell $(OCTAVE_CONFIG) -p CANONICAL_HOST_TYPE)-$(shell $(OCTAVE_CONFIG) -p API_VERSION)

all:
	$(OCTAVE) --no-window-system --norc --no-history --silent \
	  --eval "addpath(fullfile(pwd(), 'toolbox')); build_chain_modules(fullfile(fileparts(pwd()), 'inst', '$(ARCH)'));"

clean:
	rm -rf ../inst/$(ARCH)

.PHONY: all clean
MAKEFILE

tarball=$outdir/$name-$version.tar.gz
tar -C "$stage" --owner=0 --group=0 --sort=name -czf "$tarball.tmp" "$name-$version"
mv "$tarball.tmp" "$tarball"
echo "$tarball"
