#!/usr/bin/env bash
# interrupt_test.sh OCTAVE_CLI MODULE_DIR CALL ID CHECK [TERM]
# Runs CALL (a long call of a module in MODULE_DIR) in octave-cli, sends
# SIGINT 2 s into it, and passes when the call raised ID within 1 s of the
# signal and the same session then evaluates CHECK to true.  CHECK, a short
# call of the same module, also runs before the long call, to load it.
# With TERM: sends SIGTERM instead, and passes when Octave has ended within
# 1 s, in the middle of the call.
#
# Environment: INTERRUPT_SETUP, Octave code run before the call (to make
# large inputs, say, so that the call itself starts at once);
# INTERRUPT_DELAY, the seconds into the call at which the signal goes
# (default 2); INTERRUPT_LIMIT, the seconds the call may take to end after
# it (default 1).
set -u
octave=$1 modules=$2 call=$3 id=$4 check=$5 signal=${6:-INT}
setup=${INTERRUPT_SETUP:-} delay=${INTERRUPT_DELAY:-2} limit=${INTERRUPT_LIMIT:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/output
cd "$work"  # where Octave saves its workspace when a signal ends it
"$octave" --norc --no-history --no-window-system --eval "
  addpath('$modules');
  % Loads the module, so that the signal finds the long call running.
  fprintf('CHECK BEFORE %d\n', logical($check));
  $setup;
  fprintf('READY\n'); fflush(stdout);
  try
    $call;
    fprintf('NOT INTERRUPTED\n');
  catch err
    fprintf('RAISED %s %.6f\n', err.identifier, time());
  end
  fflush(stdout);
  fprintf('CHECK %d\n', logical($check));
" >"$out" 2>&1 </dev/null &
pid=$!
# READY is looked for every 10 ms, so that a short delay is kept.
for _ in $(seq 6000); do grep -q READY "$out" && break; sleep 0.01; done
sleep "$delay"
sent=$(date +%s.%N)
kill -"$signal" "$pid"
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
ended=$(date +%s.%N)
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  cat "$out"
  echo "octave still running 10 s after SIG$signal"
  exit 1
fi
wait "$pid"
cat "$out"
if [ "$signal" = TERM ]; then
  latency=$(awk -v a="$ended" -v s="$sent" 'BEGIN { printf "%.3f", a - s }')
  echo "octave ended ${latency} s after SIGTERM"
  ! grep -q -E "^(NOT INTERRUPTED|RAISED|CHECK [01])" "$out" || { echo "the call was not ended"; exit 1; }
  awk -v l="$latency" -v m="$limit" 'BEGIN { exit !(l < m) }' || { echo "too slow"; exit 1; }
  exit 0
fi
raised=$(awk '$1 == "RAISED" { print $2, $3 }' "$out")
[ -n "$raised" ] || { echo "the call was not interrupted"; exit 1; }
read -r got at <<<"$raised"
[ "$got" = "$id" ] || { echo "raised $got, expected $id"; exit 1; }
latency=$(awk -v a="$at" -v s="$sent" 'BEGIN { printf "%.3f", a - s }')
echo "raised $got ${latency} s after SIGINT"
awk -v l="$latency" -v m="$limit" 'BEGIN { exit !(l < m) }' || { echo "too slow (limit ${limit} s)"; exit 1; }
grep -qx "CHECK 1" "$out" || { echo "the session did not answer correctly afterwards"; exit 1; }
