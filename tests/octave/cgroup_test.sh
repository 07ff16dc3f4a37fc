#!/usr/bin/env bash
# cgroup_test.sh OCTAVE_CLI MODULE_DIR
# Runs octave-cli in a memory cgroup of 1 GiB made for the test (a child of
# the test's own group, v2 or v1), on a machine with far more memory.  With
# 0.5 GiB held by the session, a call whose outputs need 0.75 GiB more
# must be refused with tooLarge naming that group (the limit less what the
# group uses); once that is freed, a call of 0.25 GiB must run, and the
# session must go on.  Exits 77
# (skipped) with a line saying why where no such group can be made.
# Then, in the same group, the threaded batch: a call that passes the check
# by less than a sample runs to its end, page cache charged to the group
# counts as free, and the call counts its output, not its inputs.
set -u
octave=$1 modules=$2
skip() { echo "SKIPPED: $*"; exit 77; }

limit=$((1 << 30))
group= dir= limit_file=
v2=$(awk -F: '$1 == "0" && $2 == "" { print $3 }' /proc/self/cgroup)
v1=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup)
for mount in /sys/fs/cgroup /sys/fs/cgroup/unified; do
  [ -n "$v2" ] && [ -f "$mount/cgroup.controllers" ] || continue
  group=${v2%/}/chain_memory_test_$$
  if mkdir "$mount$group" 2>/dev/null; then
    if [ -f "$mount$group/memory.max" ]; then
      dir=$mount$group limit_file=memory.max
      break
    fi
    rmdir "$mount$group"
  fi
done
if [ -z "$dir" ] && [ -n "$v1" ] && [ -d /sys/fs/cgroup/memory ]; then
  group=${v1%/}/chain_memory_test_$$
  if mkdir "/sys/fs/cgroup/memory$group" 2>/dev/null; then
    dir=/sys/fs/cgroup/memory$group limit_file=memory.limit_in_bytes
  fi
fi
[ -n "$dir" ] || skip "no memory cgroup can be made here (needs a writable v2 hierarchy with the memory controller, or v1's)"

work=$(mktemp -d)
out=$work/output
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  wait 2>/dev/null
  rmdir "$dir" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
echo "$limit" >"$dir/$limit_file" || skip "cannot set $dir/$limit_file"
echo "in $dir, $limit_file = $(cat "$dir/$limit_file")"

# One output: Y and Octave's copy of it, 16 bytes a point.
sh -c 'echo $$ >"$1/cgroup.procs" && exec "$2" --norc --no-history --no-window-system --eval "$3"' \
  sh "$dir" "$octave" "
  addpath('$modules');
  f = @(K) attractor_rollout(0, 0, 1, 0, 25, 6, 0, 1, 1, 0.001, K);
  held = ones(2^26, 1);
  try
    y = f(2^25 + 2^24);
    fprintf('RETURNED\n');
  catch err
    fprintf('CAUGHT [%s] %s\n', err.identifier, err.message);
  end
  clear y held;
  fprintf('FITS %d\n', size(f(2^24), 2) == 2^24);
  fprintf('CHECK %d\n', isequal(nthargout(2, @attractor_rollout, 0,0,0,0,1,1,[100 200 300],1,1,1,6), [0 100 100 -200 0 0]));
  fflush(stdout);
" >"$out" 2>&1 </dev/null &
pid=$!
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { cat "$out"; echo "octave still running after 60 s"; exit 1; }
wait "$pid"
status=$?
pid=
cat "$out"
[ $status -eq 0 ] || { echo "octave exited with status $status"; exit 1; }
grep -q "^CAUGHT \[attractor_rollout:tooLarge\] .*; the memory cgroup $group leaves [0-9]* bytes" "$out" ||
  { echo "the call beyond the group's limit was not refused naming the group"; exit 1; }
grep -qx 'FITS 1' "$out" || { echo "the call within the limit did not run"; exit 1; }
grep -qx 'CHECK 1' "$out" || { echo "the session did not answer correctly afterwards"; exit 1; }

# in_group SCRIPT: octave-cli in the group, its output in $out, at most 60 s.
in_group() {
  sh -c 'echo $$ >"$1/cgroup.procs" && exec "$2" --norc --no-history --no-window-system --eval "$3"' \
    sh "$dir" "$octave" "addpath('$modules'); o = ones(1, 4); $1" >"$out" 2>&1 </dev/null &
  pid=$!
  for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { cat "$out"; echo "octave still running after 60 s"; exit 1; }
  wait "$pid"
  status=$?
  pid=
  cat "$out"
  [ $status -eq 0 ] || { echo "octave exited with status $status (killed in the group?)"; exit 1; }
}
# The threaded batch: 12 values a sample (T = 0: no sub-step), 192 bytes a
# sample with Octave's copy.  A call that passes the check by less than a
# sample runs to its end: the page tables are counted.  The probe's
# refusal says how far off it is; the calls below it are tried until one
# passes (the group's usage moves a little between calls).
in_group "
  f = @(n) chain4_rollout_threads(zeros(8, n), zeros(4, n), 0, o, o, o, 1, o, 1, 4);
  try, f(2^23); catch err, end
  short = sscanf(err.message(strfind(err.message, ': ')(end) + 2:end), '%d');
  n = 2^23 - ceil(short / (192 + 192 / 512));
  for k = 1:200
    try
      y = f(n); fprintf('HAIR %d %d\n', n, numel(y) == 12 * n); break;
    catch err
      n = n - 1;
    end
  end
  clear y; fprintf('AFTER %d\n', numel(f(10)) == 120);"
grep -q '^HAIR [0-9]* 1$' "$out" && grep -qx 'AFTER 1' "$out" ||
  { echo "a call passing the check by a hair did not run to its end"; exit 1; }
# Page cache charged to the group is not in the way: 700 MiB of a file
# written from inside the group, then a call of 600 MB.
cache=$work/cache
sh -c 'echo $$ >"$1/cgroup.procs" && exec dd if=/dev/zero of="$2" bs=1M count=700 conv=fsync status=none' \
  sh "$dir" "$cache"
in_group "
  y = chain4_rollout_threads(zeros(8, 3125000), zeros(4, 3125000), 0, o, o, o, 1, o, 1, 4);
  fprintf('CACHE %d\n', numel(y) == 12 * 3125000);"
rm -f "$cache"
grep -qx 'CACHE 1' "$out" || { echo "page cache of the group was counted as used"; exit 1; }
# The batch adds only its output: 384 MB of inputs held, an output of
# 256 MB with Octave's copy, which inputs counted again would not fit.
in_group "
  X = ones(8, 4e6); U = ones(4, 4e6);
  y = chain4_rollout_threads(X, U, 1, o, o, o, 1, o, 1, 4);
  fprintf('HELD %d\n', numel(y) == 16e6);"
grep -qx 'HELD 1' "$out" || { echo "the batch counted the inputs it was given"; exit 1; }
