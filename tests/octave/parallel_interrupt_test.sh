#!/usr/bin/env bash
# parallel_interrupt_test.sh OCTAVE_CLI MODULE_DIR TOOLBOX_DIR ROUNDS
# Ctrl-C during chain4_rollout_parallel on local workers, both ways it
# comes: to the whole process group (a terminal's Ctrl-C reaches every
# process in the foreground group) and to the Octave process alone.  One
# Octave session, in a process group of its own, runs ROUNDS rounds of
# each: a batch whose chunks would run for hours, SIGINT 0.1 to 1 s into it.
# Passes when every round raised chain4_rollout_parallel:interrupted within
# 1 s of the signal, no other process of the session's group was left, the next
# batch of the session gave the bits of one plain call, and the session
# wrote nothing else (no worker's message).
set -u
octave=$1 modules=$(cd "$2" && pwd) toolbox=$(cd "$3" && pwd) rounds=${4:-3}
work=$(mktemp -d)
out=$work/output
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
# The session waits for the file go before each step (and removes it), so
# that the test knows when the batch is running; its output goes to a file.
setsid "$octave" --norc --no-history --no-window-system --eval "
  addpath('$modules'); addpath('$toolbox'); pkg load parallel
  p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
  randn('seed', 7); X = randn(8, 40); U = randn(4, 40);
  one = chain4_rollout_many(X, U, 0.05, p{:}, 0.001);
  go = '$work/go';
  for r = 1:$((2 * rounds))
    while ~exist(go, 'file'), pause(0.02); end, delete(go);
    printf('STARTED %d\n', r); fflush(stdout);
    try
      chain4_rollout_parallel(zeros(8, 8) + 0.1, ones(4, 8), 2147483647, p{:}, 1, 4);
      printf('NOT INTERRUPTED %d\n', r);
    catch err
      printf('RAISED %d %s %.6f\n', r, err.identifier, time());
    end
    fflush(stdout);
    while ~exist(go, 'file'), pause(0.02); end, delete(go);
    par = chain4_rollout_parallel(X, U, 0.05, p{:}, 0.001, 3);
    printf('CHECK %d %d\n', r, isequal(num2hex(par), num2hex(one))); fflush(stdout);
  end
  printf('SESSION DONE\n');
" >"$out" 2>&1 </dev/null &
pid=$!

wait_for() {  # wait_for PATTERN: up to 30 s for a line of the output
  for _ in $(seq 600); do grep -qx "$1" "$out" && return 0; sleep 0.05; done
  echo "timed out waiting for '$1'"; cat "$out"; exit 1
}

fail=0 latencies=() delays=(1 0.3 0.1)
for r in $(seq $((2 * rounds))); do
  if [ $((r % 2)) -eq 1 ]; then target=-$pid kind=group; else target=$pid kind=parent; fi
  touch "$work/go"
  wait_for "STARTED $r"
  sleep "${delays[$((r % 3))]}"
  sent=$(date +%s.%N)
  kill -INT -- "$target"
  for _ in $(seq 200); do grep -q -E "^(RAISED|NOT INTERRUPTED) $r " "$out" && break; sleep 0.02; done
  line=$(grep -E "^(RAISED|NOT INTERRUPTED) $r " "$out" | head -n 1)
  read -r what _ id at <<<"$line"
  left=$(pgrep -g "$pid" | grep -vcx "$pid")
  latency=$(awk -v a="${at:-0}" -v s="$sent" 'BEGIN { printf "%.3f", a - s }')
  echo "round $r ($kind): ${line:-nothing} -> ${latency} s, children left $left"
  latencies+=("$latency")
  if [ "$what" != RAISED ] || [ "$id" != chain4_rollout_parallel:interrupted ] ||
     ! awk -v l="$latency" 'BEGIN { exit !(l >= 0 && l < 1.0) }' || [ "$left" -ne 0 ]; then
    fail=1
  fi
  touch "$work/go"
  wait_for "CHECK $r [01]"
  grep -qx "CHECK $r 1" "$out" || { echo "round $r: the next batch gave other bits"; fail=1; }
done
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
wait "$pid"
status=$?
pid=
others=$(grep -v -E "^(STARTED|RAISED|CHECK) |^SESSION DONE$" "$out" |
         grep -v -x "error: ignoring const execution_exception& while preparing to exit" || true)
if [ -n "$others" ]; then
  echo "the session wrote more than its own lines:"; printf '%s\n' "$others"; fail=1
fi
grep -qx "SESSION DONE" "$out" || { echo "the session did not run to its end (status $status)"; fail=1; }
printf '%s\n' "${latencies[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "latency min %s median %s max %s s over %d interrupts\n", a[1], a[int((NR + 1) / 2)], a[NR], NR }'
exit $fail
