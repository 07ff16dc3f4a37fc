#!/usr/bin/env bash
# check_module_tables.sh DESCRIBE_MODULES OCTAVE_CLI|- OCTAVE_TESTS MODULE...
# The modules the build makes (MODULE..., from modules.txt) against the two
# descriptions of them: the C++ table (tests/harness/module_table.h, as
# DESCRIBE_MODULES prints it) and the Octave valid calls
# (OCTAVE_TESTS/valid_calls.m; skipped when OCTAVE_CLI is -).  Each must
# describe every module and no other, and agree on the input and output
# counts: every valid call gives the module's inputs (its optional last ones
# may be left out) and asks for at most its outputs.  Then the names of each
# module's call contract (as DESCRIBE_MODULES prints them) against the other
# descriptions: the usage lines of its help file (toolbox/help/<name>.m) and
# the README's, where it has one, name the contract's outputs and inputs in
# order, the help
# file names each warning the contract gives (<name>:<mnemonic>) and tests
# no other (%!warning id=).  CHAIN_DESCRIPTIONS_ROOT, when set, is where
# toolbox/ and README.md are read from (the test that this check catches a
# rename).
set -u
describe=$1 octave=$2 octave_tests=$3
root=${CHAIN_DESCRIPTIONS_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
shift 3
built=$(printf '%s\n' "$@" | sort)
status=0

table=$("$describe") || { echo "$describe failed"; exit 1; }
described=$(awk '$1 == "module" { print $2 }' <<<"$table" | sort)
if [ "$described" != "$built" ]; then
  echo "tests/harness/module_table.h describes other modules than the build makes:"
  diff <(echo "$built") <(echo "$described") | sed -n 's/^< /  no description: /p; s/^> /  not built: /p'
  status=1
fi
for name in "$@"; do
  [ "$(awk -v n="$name" '$1 == "module" && $2 == n' <<<"$table" | wc -l)" -le 1 ] ||
    { echo "tests/harness/module_table.h describes $name twice"; status=1; }
  awk -v n="$name" '
    $1 == "module" { current = $2; if ($2 == n) want = $3 }
    $1 == "input" && current == n { got += 1 }
    END { if (want != "" && got != want) { printf "%s: a valid call of %d inputs for %d\n", n, got, want; exit 1 } }' \
    <<<"$table" || status=1
done

if [ "$octave" != "-" ]; then
  calls=$("$octave" --norc --no-history --no-window-system --eval "
    addpath('$octave_tests');
    for c = valid_calls()', printf('call %s %d %d\n', c.name, numel(c.args), c.nargout); end" \
    </dev/null) || { echo "valid_calls.m failed"; exit 1; }
  called=$(awk '$1 == "call" { print $2 }' <<<"$calls" | sort -u)
  if [ "$called" != "$built" ]; then
    echo "tests/octave/valid_calls.m calls other modules than the build makes:"
    diff <(echo "$built") <(echo "$called") | sed -n 's/^< /  no valid call: /p; s/^> /  not built: /p'
    status=1
  fi
  # Against the C++ table's counts.
  awk 'NR == FNR { if ($1 == "module") { inputs[$2] = $3; outputs[$2] = $4; fewest[$2] = $5 } next }
       $1 == "call" && ($2 in inputs) {
         if ($3 > inputs[$2] || $3 < fewest[$2] || $4 > outputs[$2] || $4 < 1) {
           printf "tests/octave/valid_calls.m: a call of %s with %d inputs and %d outputs; it takes %d and returns at most %d\n", $2, $3, $4, inputs[$2], outputs[$2]
           bad = 1
         }
       }
       END { exit bad }' <(echo "$table") <(echo "$calls") || status=1
fi
# "[a, b] = name(x, y)" or "a = name(x, y)" as "a b | x y"; what follows
# the call's closing parenthesis is not looked at.
usage_names() {
  sed -E 's/^[^[a-zA-Z]*//; s/\).*//; s/[][(),=`]/ /g; s/ +/ /g' <<<"$1" |
    awk -v n="$2" '{ out = ""; inp = ""; seen = 0
      for (i = 1; i <= NF; i++) { if (tolower($i) == n) { seen = 1; continue }
        if (seen) inp = inp " " $i; else out = out " " $i }
      print substr(out, 2) " | " substr(inp, 2) }'
}
for name in "$@"; do
  inputs=$(awk -v n="$name" '$1 == "inputs" && $2 == n { $1 = ""; $2 = ""; print substr($0, 3) }' <<<"$table")
  outputs=$(awk -v n="$name" '$1 == "outputs" && $2 == n { $1 = ""; $2 = ""; print substr($0, 3) }' <<<"$table")
  warnings=$(awk -v n="$name" '$1 == "warnings" && $2 == n { $1 = ""; $2 = ""; print substr($0, 3) }' <<<"$table")
  contract="$outputs | $inputs"
  help=$root/toolbox/help/$name.m
  if [ ! -f "$help" ]; then
    echo "$name: no help file toolbox/help/$name.m"
    status=1
    continue
  fi
  # Of the help's usage lines ("out = NAME(...)", "[a, b] = NAME(...)"),
  # the one with the most outputs names them all, and the first that lists
  # its inputs (not "...") names those.
  help_outputs="" help_inputs=""
  while IFS= read -r line; do
    got=$(usage_names "$line" "$name")
    out=${got% | *} inp=${got#* | }
    [ "$(wc -w <<<"$out")" -gt "$(wc -w <<<"$help_outputs")" ] && help_outputs=$out
    [ -z "$help_inputs" ] && [ "$inp" != "..." ] && help_inputs=$inp
  done < <(grep -iE "^%[[:space:]]+(\[[^]]*\]|[a-z_][a-z0-9_]*)[[:space:]]*=[[:space:]]*$name\(" "$help")
  got="$help_outputs | $help_inputs"
  [ "$got" = "$contract" ] ||
    { echo "toolbox/help/$name.m: the usage lines give '$got'; the contract '$contract'"; status=1; }
  # The README's usage line, where it has one.
  line=$(grep -m1 -E "^\`.*= *$name\(" "$root/README.md")
  if [ -n "$line" ]; then
    got=$(usage_names "$line" "$name")
    [ "$got" = "$contract" ] ||
      { echo "README.md: the usage line of $name gives '$got'; the contract '$contract'"; status=1; }
  fi
  for w in $warnings; do
    grep -q "$name:$w" "$help" ||
      { echo "toolbox/help/$name.m: no word of the warning $name:$w"; status=1; }
  done
  for w in $(grep -oE "^%!warning id=$name:[A-Za-z]+" "$help" | sed 's/.*://'); do
    grep -qw -- "$w" <<<"$warnings" ||
      { echo "toolbox/help/$name.m: tests a warning $name:$w the contract does not give"; status=1; }
  done
done
[ $status -eq 0 ] && echo "both descriptions cover the $# modules built; the help files and the README name each contract's inputs, outputs and warnings"
exit $status
