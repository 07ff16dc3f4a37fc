#!/usr/bin/env bash
# check_module_tables.sh DESCRIBE_MODULES OCTAVE_CLI|- OCTAVE_TESTS MODULE...
# The modules the build makes (MODULE..., from modules.txt) against the two
# descriptions of them: the C++ table (tests/harness/module_table.h, as
# DESCRIBE_MODULES prints it) and the Octave valid calls
# (OCTAVE_TESTS/valid_calls.m; skipped when OCTAVE_CLI is -).  Each must
# describe every module and no other, and agree on the input and output
# counts: every valid call gives the module's inputs (its optional last ones
# may be left out) and asks for at most its outputs.
set -u
describe=$1 octave=$2 octave_tests=$3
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
[ $status -eq 0 ] && echo "both descriptions cover the $# modules built"
exit $status
