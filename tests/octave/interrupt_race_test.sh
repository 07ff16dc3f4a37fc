#!/usr/bin/env bash
# interrupt_race_test.sh OCTAVE_CLI PROBE_DIR SHIM
# A Ctrl-C counted while the interrupt poll hands Octave another signal
# (the preloaded SHIM counts one at that moment) must end the call with
# interrupt_probe:interrupted, which try/catch catches, not with Octave's
# own interrupt; another signal alone must not stop the call; and the
# session then goes on.
set -u
octave=$1 probes=$2 shim=$3
out=$(timeout 60 env LD_PRELOAD="$shim" "$octave" --norc --no-history --no-window-system --eval "
  addpath('$probes');
  fprintf('LOADED %d\n', interrupt_probe(0) >= 0);
  setenv('CHAIN_COUNT_INTERRUPT', '1');
  try
    interrupt_probe(10, 3);
    fprintf('NOT INTERRUPTED\n');
  catch err
    fprintf('RAISED %s\n', err.identifier);
  end
  fprintf('OTHER SIGNAL %d\n', interrupt_probe(0.2, 3) > 3);
  fprintf('CHECK %d\n', interrupt_probe(0.05) > 0);
" 2>&1 </dev/null)
status=$?
printf '%s\n' "$out"
[ $status -eq 0 ] || { echo "octave exited with status $status"; exit 1; }
grep -qx 'RAISED interrupt_probe:interrupted' <<<"$out" || { echo "the interrupt was not raised as the probe's own error"; exit 1; }
grep -qx 'OTHER SIGNAL 1' <<<"$out" || { echo "another signal stopped the call"; exit 1; }
grep -qx 'CHECK 1' <<<"$out" || { echo "the session did not go on"; exit 1; }
