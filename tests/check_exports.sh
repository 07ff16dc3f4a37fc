#!/usr/bin/env bash
# A MATLAB module exports mexFunction alone, under the symbol version MEX,
# imports nothing but the array interface, libut's interrupt query and the
# C/C++ runtime, and holds fused multiply-adds only in the exact sine/cosine.
set -u
module=$1
[ -f "$module" ] || { echo "no such module: $module"; exit 1; }
syms=$(readelf --dyn-syms -W "$module" | awk 'NR > 3 && $1 ~ /:$/')

# Defined symbols, other than the version definition itself.
defined=$(awk '$7 != "UND" && $7 != "ABS" { print $8 }' <<<"$syms")
if [ "$defined" != "mexFunction@@MEX" ]; then
  echo "exported symbols of $module are not exactly mexFunction@@MEX:"
  echo "$defined"
  exit 1
fi

# Imports: mx*/mex* (unversioned, from libmx/libmex), the interrupt query
# of libut, versioned runtime symbols, and the weak hooks every shared
# object carries.
bad=$(awk '$7 == "UND" && $8 != "" { print $5, $8 }' <<<"$syms" |
      grep -v -E '^GLOBAL (mx|mex)[A-Za-z_0-9]+$' |
      grep -v -E '^GLOBAL ut(Is|Set)InterruptPending$' |
      grep -v -E '@(GLIBC|GLIBCXX|CXXABI|GCC)_[0-9.]+' |
      grep -v -E '^WEAK (__gmon_start__|_ITM_[A-Za-z]+|__cxa_finalize.*)$')
if [ -n "$bad" ]; then
  echo "unexpected imports in $module:"
  echo "$bad"
  exit 1
fi
# Every floating-point operation rounds on its own: fused multiply-adds
# appear only inside the exact sine/cosine (tests/check_fused.sh).
fused=$(bash "$(dirname "${BASH_SOURCE[0]}")/check_fused.sh" "$module") || {
  echo "$fused"
  exit 1
}
echo "$module: exports mexFunction@@MEX only"
echo "$fused"
