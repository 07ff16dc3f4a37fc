#!/usr/bin/env bash
# build_flags_test.sh OCTAVE_CLI
# build_chain_modules under Octave, with the compilers replaced by wrappers
# that log each command line: every compile and link line holds, beside
# file names, includes, defines and linker options, the flags of
# modules.txt and nothing else (mkoctfile adds Octave's own build flags,
# such as -fopenmp, -pthread, -g or -flto, unless they are overridden), and
# no module holds a fused multiply-add outside the exact sine/cosine.
set -euo pipefail
octave=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

read -r -a flags < <(sed -n 's/^flags[[:space:]]\+//p' "$repo_root/modules.txt")
for tool in CXX:g++ CC:gcc; do
  real=$(command -v "${tool#*:}")
  cat >"$tmp/${tool%%:*}" <<EOF
#!/bin/sh
printf '%s\n' "${tool%%:*} \$*" >>"$tmp/commands.txt"
exec "$real" "\$@"
EOF
  chmod +x "$tmp/${tool%%:*}"
done

CXX=$tmp/CXX CC=$tmp/CC timeout 600 "$octave" --norc --no-history --no-window-system --eval "
  addpath('$repo_root/toolbox'); build_chain_modules('$tmp/out');" </dev/null >"$tmp/build.log" 2>&1 ||
  { cat "$tmp/build.log"; echo "build_chain_modules failed"; exit 1; }

# What a line holds besides files, -c/-o, includes, defines, -fPIC (every
# shared object needs it), -shared and what goes to the linker alone.
others() {
  tr ' ' '\n' | sed '/^$/d' | awk '
    skip { skip = 0; next }
    $0 == "-o" { skip = 1; next }
    /^-(c|shared|fPIC)$/ || /^-[IDLl]/ || /^-Wl,/ { next }
    /\.(cpp|cc|c|o|so|mex)$/ { next }
    { print }'
}
fail=0
compiles=0
while read -r tool line; do
  got=$(others <<<"$line" | tr '\n' ' ')
  if [ "$tool" = CXX ] && grep -qw -- -c <<<"$line"; then
    compiles=$((compiles + 1))
    want="${flags[*]} "
  elif [ "$tool" = CC ]; then
    # A C helper of mkoctfile's own (the MEX interface version): no flags.
    want=""
  else
    # The link: at most the flags of modules.txt.
    want=$(others <<<"$line" | grep -vxF -f <(printf '%s\n' "${flags[@]}") | tr '\n' ' ' || true)
    [ -z "$want" ] && want=$got || { echo "link line with other flags: $want"; echo "  $tool $line"; fail=1; continue; }
  fi
  if [ "$got" != "$want" ]; then
    echo "expected the flags \"$want\", got \"$got\" in:"
    echo "  $tool $line"
    fail=1
  fi
done <"$tmp/commands.txt"
modules=$(grep -c '^module[[:space:]]' "$repo_root/modules.txt")
[ "$compiles" -gt "$modules" ] || { echo "only $compiles compile lines for $modules modules"; fail=1; }
for mex in "$tmp"/out/*.mex; do
  bash "$repo_root/tests/check_fused.sh" "$mex" || fail=1
done
[ "$fail" -eq 0 ] || { echo "FAILED"; exit 1; }
echo "build_chain_modules: $compiles compile lines with the flags of modules.txt alone"
