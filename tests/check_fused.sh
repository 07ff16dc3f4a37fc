#!/usr/bin/env bash
# check_fused.sh FILE: every fused multiply-add instruction in FILE (a
# module, a library or an object) lies in a function of the exact
# sine/cosine, whose symbol names contain "sincos"; anywhere else is a
# failure.  Prints what it found.
set -u
file=$1
[ -f "$file" ] || { echo "no such file: $file"; exit 1; }
# One line per function holding fused multiply-adds: count, symbol.
found=$(objdump -d --no-show-raw-insn "$file" | awk '
  /^[0-9a-f]+ <.*>:$/ { name = $2; sub(/^</, "", name); sub(/>:$/, "", name) }
  /[[:space:]]vfn?m(add|sub)[0-9]*[sp][sd][[:space:]]/ { count[name]++ }
  END { for (n in count) print count[n], n }' | sort -k2)
outside=$(awk '$2 !~ /sincos/' <<<"$found" | sed '/^$/d')
inside=$(awk '$2 ~ /sincos/' <<<"$found" | sed '/^$/d')
if [ -n "$outside" ]; then
  echo "$file: fused multiply-adds outside the exact sine/cosine:"
  c++filt <<<"$outside" | sed 's/^/  /'
  exit 1
fi
if [ -z "$inside" ]; then
  echo "$file: no fused multiply-add"
else
  total=$(awk '{ s += $1 } END { print s }' <<<"$inside")
  echo "$file: $total fused multiply-adds, all in the exact sine/cosine:"
  c++filt <<<"$inside" | sed 's/^/  /'
fi
