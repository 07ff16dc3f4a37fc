#!/usr/bin/env bash
# cpus_test.sh OCTAVE_CLI MODULE_DIR
# The thread count chain4_rollout_threads takes when none is given: the
# CPUs of the process's affinity mask (taskset to 3 CPUs), and a cgroup CPU
# quota of 2.5 CPUs (3 threads) in a cpu cgroup made for the test, v2 or
# v1, where one can be made (a line says so otherwise), with 4 CPUs in the
# mask.  The batch is worth
# far more threads than either.
set -u
octave=$1 modules=$2
run() {  # run PREFIX...: the threads the call ran, printed by octave
  "$@" "$octave" --norc --no-history --no-window-system --eval "
    addpath('$modules'); o = ones(1, 4);
    [~, used] = chain4_rollout_threads(zeros(8, 4000), zeros(4, 4000), 0.2, o, o, o, 1, o, 0.001);
    printf('USED %d\n', used);" </dev/null 2>&1 | awk '$1 == "USED" { print $2 }'
}
status=0
[ "$(nproc --all)" -ge 4 ] || { echo "SKIPPED: fewer than 4 CPUs"; exit 77; }
got=$(run taskset -c 0-2)
echo "affinity of 3 CPUs: $got threads"
[ "$got" = 3 ] || status=1

dir= quota=
v2=$(awk -F: '$1 == "0" && $2 == "" { print $3 }' /proc/self/cgroup)
v1=$(awk -F: '$2 ~ /(^|,)cpu(,|$)/ { print $3 }' /proc/self/cgroup)
if [ -n "$v2" ] && [ -f "/sys/fs/cgroup/cgroup.controllers" ] &&
   mkdir "/sys/fs/cgroup${v2%/}/chain_cpu_test_$$" 2>/dev/null; then
  dir=/sys/fs/cgroup${v2%/}/chain_cpu_test_$$
  echo "250000 100000" >"$dir/cpu.max" 2>/dev/null && quota=1
fi
if [ -z "$quota" ] && [ -n "$v1" ]; then
  [ -n "$dir" ] && rmdir "$dir"
  dir=
  for mount in /sys/fs/cgroup/cpu /sys/fs/cgroup/cpu,cpuacct; do
    if mkdir "$mount${v1%/}/chain_cpu_test_$$" 2>/dev/null; then
      dir=$mount${v1%/}/chain_cpu_test_$$
      echo 100000 >"$dir/cpu.cfs_period_us" && echo 250000 >"$dir/cpu.cfs_quota_us" && quota=1
      break
    fi
  done
fi
if [ -n "$quota" ]; then
  # Four CPUs in the mask, whatever the mask this script was given, so the
  # quota is what binds.
  got=$(run taskset -c 0-3 sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$dir")
  echo "CPU quota of 2.5 CPUs in $dir: $got threads"
  [ "$got" = 3 ] || status=1
else
  echo "no cpu cgroup could be made here: the quota case is not run"
fi
[ -n "$dir" ] && rmdir "$dir" 2>/dev/null
exit $status
