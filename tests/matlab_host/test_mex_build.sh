#!/usr/bin/env bash
# test_mex_build.sh OCTAVE_CLI BUILD_DIR COMPARE_BUILDS
# build_chain_modules' MATLAB branch, run in an Octave session that plays
# MATLAB (session/: OCTAVE_VERSION hidden, verLessThan of the release
# played, mex through bin/mex, the stand-in mex command) for R2017b and for
# R2018a.  Each time: the options the release knows, the modules' own flags
# last on every compile line, libut linked; the modules pass the export
# check and give the bits of the CMake build on random valid calls.  Then
# what the stand-in mex refuses: -R2017b before R2018a, and a module that
# needs libut linked without it.
set -u
octave=$1 build=$2 compare=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MEX_STANDIN_LIBDIR=$build/standin
export PATH=$here/bin:$PATH
flags=$(awk '$1 == "flags" { $1 = ""; print substr($0, 2) }' "$root/modules.txt")
status=0
failed() {
  echo "FAILED: $*"
  status=1
}

# release, MATLAB version, a define that shows the large-array interface
# (-largeArrayDims in R2017b, -R2017b or nothing from R2018a)
for played in "R2017b 9.3 -DMX_COMPAT_64" "R2018a 9.4 -DMATLAB_DEFAULT_RELEASE=R2017b"; do
  read -r release version define <<<"$played"
  echo "== build_chain_modules in a session playing MATLAB $release ($version)"
  out=$work/$release
  log=$work/$release.log
  MEX_STANDIN_RELEASE=$release MEX_STANDIN_VERSION=$version \
    "$octave" --norc --no-history --no-window-system --eval "
      addpath('$here/session'); addpath('$root/toolbox');
      build_chain_modules('$out');" >"$log" 2>&1 </dev/null
  rc=$?
  if [ $rc -ne 0 ] || ! grep -qF "addpath('$out')" "$log"; then
    cat "$log"
    failed "$release: build_chain_modules (status $rc)"
    continue
  fi
  modules=$(awk '$1 == "module" { print $2 }' "$root/modules.txt")
  count=$(wc -w <<<"$modules")
  # One link line per module, each with libut; every compile line ends with
  # the list's flags, so its last -O, -std and -ffp-contract are theirs.
  links=$(grep -c -- ' -shared ' "$log")
  [ "$links" -eq "$count" ] || failed "$release: $links link lines for $count modules"
  grep -- ' -shared ' "$log" | grep -qv -- ' -lut ' && failed "$release: a link without -lut"
  while read -r line; do
    last_of() { grep -oE -- "(^| )$1[^ ]*" <<<"$line" | tail -1 | tr -d ' '; }
    [ "$(last_of -O)" = -O2 ] || failed "$release: last -O is $(last_of -O): $line"
    [ "$(last_of -std=)" = -std=c++17 ] || failed "$release: last -std is $(last_of -std=): $line"
    [ "$(last_of -ffp-contract=)" = -ffp-contract=off ] || failed "$release: $line"
    grep -q -- " $define " <<<"$line" || failed "$release: no $define: $line"
    grep -qF -- "$flags " <<<"$line" || failed "$release: not the flags of modules.txt: $line"
  done < <(grep -- '^g++ -c ' "$log")
  echo "$(grep -c -- '^g++ -c ' "$log") compile lines, $links link lines checked"
  for name in $modules; do
    bash "$root/tests/check_exports.sh" "$out/$name.mexa64" >"$work/exports" 2>&1 ||
      { cat "$work/exports"; failed "$release: exports of $name"; }
  done
  LD_LIBRARY_PATH=$build/standin "$compare" --a "$build/matlab" --b "$out" --calls 3000 \
    >"$work/compare" 2>&1
  rc=$?
  grep -E '^(module|[a-z0-9_]+ +[0-9]+ )|RESULT' "$work/compare"
  [ $rc -eq 0 ] || { cat "$work/compare"; failed "$release: bits differ from the CMake build"; }
done

echo "== what the stand-in mex refuses"
probe() {  # expected-message release args...
  local expect=$1 release=$2
  shift 2
  local output
  output=$(cd "$work" && MEX_STANDIN_RELEASE=$release mex "$@" 2>&1)
  if [ $? -eq 0 ] || ! grep -qF -- "$expect" <<<"$output"; then
    echo "$output"
    failed "mex as $release $*: expected a failure with '$expect'"
  else
    echo "refused as $release: $expect"
  fi
}
# chain2_rollout's sources but its gateway: the platform line and its one
# model group, the checks.
platform_sources=$(awk '$1 == "platform" { for (i = 2; i <= NF; ++i) print "'"$root"'/" $i }
                        $1 == "model" && $2 == "checks" { for (i = 3; i <= NF; ++i) print "'"$root"'/" $i }' \
                     "$root/modules.txt")
# shellcheck disable=SC2086
probe "Unknown MEX argument '-R2017b'" R2017b -R2017b "-I$root" "$root/gateways/chain2_rollout.cpp" \
  $platform_sources -lut
# shellcheck disable=SC2086
probe "undefined reference to \`utIsInterruptPending'" R2018a -R2017b "CXXOPTIMFLAGS=$flags" \
  "-I$root" "$root/gateways/chain2_rollout.cpp" $platform_sources
exit $status
