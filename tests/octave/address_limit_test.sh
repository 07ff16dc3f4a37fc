#!/usr/bin/env bash
# address_limit_test.sh OCTAVE_CLI MODULE_DIR [LIMIT BOUND]
# Runs octave-cli under a resource limit (LIMIT, a prlimit option: --as,
# the address space, by default; or --data) of 1.5 GB above what Octave
# maps at start on this machine (its BLAS maps a buffer per core, so that
# differs between machines), and makes calls whose outputs this machine
# could hold but the limit, less what Octave has mapped already, cannot:
# each must be refused with the module's tooLarge naming BOUND
# ("address-space limit" by default), before anything is allocated.  A call
# of 0.5 GB between them must run, and the same session must then give the
# right answer.
# Octave 7 under such a limit may hang on its way out after the script has
# finished, so the test reads the output and ends Octave itself.
set -u
octave=$1 modules=$2 limit=${3:---as} bound=${4:-address-space limit}
work=$(mktemp -d)
out=$work/output
pid=
cleanup() { [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
case $limit in
  --as) field=VmSize ;;
  --data) field=VmData ;;
  *) echo "unknown limit $limit"; exit 2 ;;
esac
start_kb=$("$octave" --norc --no-history --no-window-system --eval \
  "s = fileread('/proc/self/status'); printf('%s\n', regexp(s, '$field:\\s*(\\d+)', 'tokens', 'once'){1});" \
  2>/dev/null </dev/null | grep -E '^[0-9]+$' | head -1)
[ -n "$start_kb" ] || { echo "could not read Octave's $field at start"; exit 1; }
bytes=$((start_kb * 1024 + 1500000000))
echo "Octave maps $field $((start_kb * 1024)) bytes at start; limit $limit=$bytes"
prlimit "$limit=$bytes" "$octave" --norc --no-history --no-window-system --eval "
  addpath('$modules');
  calls = {@() attractor_rollout(0, 0, 1, 0, 25, 6, 0, 1, 1, 0.001, 2^28), ...
           @() size(attractor_rollout(0, 0, 1, 0, 25, 6, 0, 1, 1, 0.001, 2^25), 2) == 2^25, ...
           @() chain4_rollout_many(zeros(8, 2^23), zeros(4, 2^23), 2, 1:4, 1:4, 1:4, 10, 1:4, 1)};
  for k = 1:numel(calls)
    try
      y = calls{k}();
      fprintf('RETURNED %d %d\n', k, numel(y));
    catch err
      fprintf('CAUGHT %d [%s] %s\n', k, err.identifier, err.message);
    end
    clear y;
  end
  fprintf('CHECK %d\n', isequal(nthargout(2, @attractor_rollout, 0,0,0,0,1,1,[100 200 300],1,1,1,6), [0 100 100 -200 0 0]));
  fflush(stdout);
" >"$out" 2>&1 </dev/null &
pid=$!
for _ in $(seq 1200); do
  grep -q '^CHECK' "$out" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
cat "$out"
refused=$(grep -c -E "^CAUGHT [0-9] \[[a-z0-9_]+:tooLarge\] .*; the $bound leaves [0-9]+ bytes" "$out")
[ "$refused" -eq 2 ] || { echo "expected two calls refused by the $bound"; exit 1; }
grep -qx 'RETURNED 2 1' "$out" || { echo "the call that fits did not run"; exit 1; }
grep -qx 'CHECK 1' "$out" || { echo "the session did not answer correctly afterwards"; exit 1; }
