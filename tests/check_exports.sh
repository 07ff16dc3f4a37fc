#!/usr/bin/env bash
# check_exports.sh MODULE [IMPORT_LIST]
# A MATLAB module exports mexFunction alone, under the symbol version MEX;
# imports from MATLAB's libraries exactly the names its lines in
# IMPORT_LIST (default: tests/module_imports.txt) give, of the large-array
# interface; needs no runtime symbol version newer than the list's caps (the
# libstdc++ and libgcc_s of the oldest MATLAB release targeted); and holds
# fused multiply-adds only in the exact sine/cosine.
set -u
here=$(dirname "${BASH_SOURCE[0]}")
module=$1
list=${2:-$here/module_imports.txt}
[ -f "$module" ] || { echo "no such module: $module"; exit 1; }
[ -f "$list" ] || { echo "no such import list: $list"; exit 1; }
name=$(basename "$module" .mexa64)
syms=$(readelf --dyn-syms -W "$module" | awk 'NR > 3 && $1 ~ /:$/')
status=0

# Defined symbols, other than the version definition itself.
defined=$(awk '$7 != "UND" && $7 != "ABS" { print $8 }' <<<"$syms")
if [ "$defined" != "mexFunction@@MEX" ]; then
  echo "exported symbols of $module are not exactly mexFunction@@MEX:"
  echo "$defined"
  status=1
fi

imports=$(awk '$7 == "UND" && $8 != "" { print $5, $8 }' <<<"$syms")

# MATLAB's library names: exactly the listed ones.
expected=$(awk -v m="$name" '$1 == "all" || $1 == m { for (i = 2; i <= NF; ++i) print $i }' \
             "$list" | sort -u)
if ! awk -v m="$name" '$1 == m { found = 1 } END { exit !found }' "$list"; then
  echo "$name has no line in $list: list the MATLAB library names it imports"
  status=1
fi
actual=$(awk '$1 == "GLOBAL" && $2 ~ /^(mx|mex|ut)[A-Za-z_0-9]*$/ { print $2 }' <<<"$imports" |
         sort -u)
other_api=$(grep -E '_(700|800)$' <<<"$actual")
if [ -n "$other_api" ]; then
  echo "$name imports names of another array interface than the large-array one:"
  sed 's/^/  /' <<<"$other_api"
  status=1
fi
extra=$(comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | sed '/^$/d')
missing=$(comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | sed '/^$/d')
if [ -n "$extra" ]; then
  echo "$name imports MATLAB library names not in its list:"
  sed 's/^/  /' <<<"$extra"
  status=1
fi
if [ -n "$missing" ]; then
  echo "$name does not import names its list gives (update $list):"
  sed 's/^/  /' <<<"$missing"
  status=1
fi

# Runtime symbol versions up to the caps.
too_new=$(awk 'NR == FNR { if ($1 == "cap") cap[$2] = $3; next }
  {
    sym = $2
    if (!match(sym, /@(GLIBCXX|CXXABI|GCC)_[0-9][0-9.]*$/)) next
    node = substr(sym, RSTART + 1); split(node, parts, "_")
    if (!(parts[1] in cap)) { print sym " (no cap for " parts[1] ")"; next }
    n = split(parts[2], have, "."); split(cap[parts[1]], most, ".")
    for (i = 1; i <= (n > 3 ? n : 3); ++i) {
      if (have[i] + 0 < most[i] + 0) next
      if (have[i] + 0 > most[i] + 0) { print sym " (newer than " parts[1] "_" cap[parts[1]] ")"; next }
    }
  }' "$list" - <<<"$imports")
if [ -n "$too_new" ]; then
  echo "$name needs runtime symbol versions the oldest targeted MATLAB lacks:"
  sed 's/^/  /' <<<"$too_new"
  status=1
fi

# Nothing else but versioned C library and runtime symbols and the weak
# hooks every shared object carries.
bad=$(grep -v -E '^GLOBAL (mx|mex|ut)[A-Za-z_0-9]*$' <<<"$imports" |
      grep -v -E '@(GLIBC|GLIBCXX|CXXABI|GCC)_[0-9.]+$' |
      grep -v -E '^WEAK (__gmon_start__|_ITM_[A-Za-z]+|__cxa_finalize.*)$' | sed '/^$/d')
if [ -n "$bad" ]; then
  echo "unexpected imports in $module:"
  echo "$bad"
  status=1
fi
[ "$status" -eq 0 ] || exit 1

# Every floating-point operation rounds on its own: fused multiply-adds
# appear only inside the exact sine/cosine (tests/check_fused.sh).
fused=$(bash "$here/check_fused.sh" "$module") || {
  echo "$fused"
  exit 1
}
echo "$module: exports mexFunction@@MEX only; imports its listed MATLAB names; runtime versions within the caps"
echo "$fused"
