#!/usr/bin/env bash
# parallel_interrupt_test.sh OCTAVE_CLI MODULE_DIR TOOLBOX_DIR ROUNDS
# Ctrl-C during chain4_rollout_parallel on threads, every way it comes: one
# SIGINT or two 5 ms apart, to the whole process group (a terminal's
# Ctrl-C) or to the Octave process alone, 0 to 50 ms into a short batch
# (about 0.1 s on 4 threads) or a long one (hours).  One Octave session, in
# a process group of its own, runs ROUNDS rounds, cycling through those
# kinds.  Passes when every round raised chain4_rollout_parallel:interrupted
# within 0.1 s of the first signal, the session then had as many threads
# and open descriptors as before the first round, no other process was in
# its group, the next batch gave the bits of one plain call, and the
# session wrote nothing else.  A second signal that lands after the call
# has returned is the driver's (it is counted, not failed).
set -u
octave=$1 modules=$(cd "$2" && pwd) toolbox=$(cd "$3" && pwd) rounds=${4:-8}
work=$(mktemp -d)
out=$work/output
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
setsid "$octave" --norc --no-history --no-window-system --eval "
  addpath('$modules'); addpath('$toolbox');
  p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
  randn('seed', 7); X = randn(8, 4000); U = randn(4, 4000); X(4, 11) = NaN;
  one = chain4_rollout_many(X, U, 0.05, p{:}, 0.001);
  S = 0.1 * ones(8, 2e5); V = ones(4, 2e5);
  count = @(d) numel(readdir(d)) - 2;
  printf('BASE %d %d\n', count('/proc/self/task'), count('/proc/self/fd')); fflush(stdout);
  go = '$work/go';
  for r = 1:$rounds
    while ~exist(go, 'file'), pause(0.005); end, delete(go);
    long = mod(floor((r - 1) / 4), 2) == 1;
    printf('STARTED %d\n', r); fflush(stdout);
    what = 'NONE'; at = 0; second = 0;
    try
      done = false;
      unwind_protect
        try
          if long
            chain4_rollout_parallel(S(:, 1:64), V(:, 1:64), 2147483647, p{:}, 1, 4);
          else
            chain4_rollout_parallel(S, V, 0.2, p{:}, 0.001, 4);
          end
          what = 'NOT_INTERRUPTED';
        catch err
          at = time(); what = err.identifier;
        end
        pause(0.05);
        done = true;
      unwind_protect_cleanup
        if ~done, error('driver:second', 'the driver was interrupted'); end
      end_unwind_protect
    catch
      second = 1;
    end
    printf('RAISED %d %s %.6f %d %d %d\n', r, what, at, second, count('/proc/self/task'), count('/proc/self/fd'));
    fflush(stdout);
    while ~exist(go, 'file'), pause(0.005); end, delete(go);
    par = chain4_rollout_parallel(X, U, 0.05, p{:}, 0.001, 3);
    printf('CHECK %d %d\n', r, isequal(num2hex(par), num2hex(one))); fflush(stdout);
  end
  printf('SESSION DONE\n');
" >"$out" 2>&1 </dev/null &
pid=$!

wait_for() {  # wait_for PATTERN: up to 60 s for a line of the output
  for _ in $(seq 3000); do grep -qE "$1" "$out" && return 0; sleep 0.02; done
  echo "timed out waiting for '$1'"; cat "$out"; exit 1
}

wait_for "^BASE "
read -r _ tasks0 fds0 < <(grep "^BASE " "$out")
fail=0 latencies=() seconds=0
for r in $(seq "$rounds"); do
  case $((r % 4)) in
    1) target=-$pid kind=group signals=1 ;;
    2) target=$pid kind=process signals=1 ;;
    3) target=-$pid kind=group signals=2 ;;
    0) target=$pid kind=process signals=2 ;;
  esac
  length=short; [ $(((r - 1) / 4 % 2)) -eq 1 ] && length=long
  delay=$(awk -v r="$r" 'BEGIN { printf "%.3f", (r * 17 % 51) / 1000 }')
  touch "$work/go"
  wait_for "^STARTED $r\$"
  sleep "$delay"
  sent=$(date +%s.%N)
  kill -INT -- "$target"
  [ "$signals" -eq 2 ] && { sleep 0.005; kill -INT -- "$target"; }
  wait_for "^RAISED $r "
  read -r _ _ id at second tasks fds < <(grep "^RAISED $r " "$out")
  left=$(pgrep -g "$pid" | grep -vcx "$pid")
  latency=$(awk -v a="$at" -v s="$sent" 'BEGIN { printf "%.3f", a - s }')
  echo "round $r ($length batch, $signals SIGINT to the $kind, $delay s in): $id after $latency s," \
       "threads $tasks, descriptors $fds, other processes $left, second signal in the driver: $second"
  latencies+=("$latency")
  seconds=$((seconds + second))
  if [ "$id" != chain4_rollout_parallel:interrupted ] ||
     ! awk -v l="$latency" 'BEGIN { exit !(l >= 0 && l < 0.1) }' ||
     [ "$tasks" -ne "$tasks0" ] || [ "$fds" -ne "$fds0" ] || [ "$left" -ne 0 ]; then
    fail=1
  fi
  touch "$work/go"
  wait_for "^CHECK $r [01]\$"
  grep -qx "CHECK $r 1" "$out" || { echo "round $r: the next batch gave other bits"; fail=1; }
done
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
wait "$pid"
status=$?
pid=
others=$(grep -v -E "^(BASE|STARTED|RAISED|CHECK) |^SESSION DONE$" "$out" |
         grep -v -x "error: ignoring const execution_exception& while preparing to exit" || true)
if [ -n "$others" ]; then
  echo "the session wrote more than its own lines:"; printf '%s\n' "$others"; fail=1
fi
grep -qx "SESSION DONE" "$out" || { echo "the session did not run to its end (status $status)"; fail=1; }
printf '%s\n' "${latencies[@]}" | sort -n | awk -v s="$seconds" '{ a[NR] = $1 } END { printf "latency min %s median %s max %s s over %d rounds; %d second signals landed in the driver\n", a[1], a[int((NR + 1) / 2)], a[NR], NR, s }'
exit $fail
