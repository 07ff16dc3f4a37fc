#!/usr/bin/env bash
# Wall time of chain4_rollout_parallel on 1, 2, 4 and 8 local workers (forked
# from the session for each call) at N = 200000 samples, nsteps = 100 and
# 1000, against one plain call of chain4_rollout_many measured in the same
# rounds (interleaved, medians), and the fixed cost of a call: 8 samples of
# one sub-step on each worker count.  Prints a Markdown table.  Takes a few
# minutes; run it on a quiet machine:  scripts/bench_parallel.sh [rounds]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
rounds=${1:-3}
[ -f "$repo_root/build/octave/chain4_rollout_many.mex" ] ||
  configure_and_build "$repo_root/build" >/dev/null
octave-cli --norc --no-history --no-window-system --eval "
  addpath('$repo_root/toolbox'); addpath('$repo_root/build/octave'); pkg load parallel
  p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
  N = 200000; dt = 0.002; workers = [1 2 4 8];
  randn('seed', 1); X = [0.3 1 0.2 2 0.1 3 -0.4 4]' + 0.1 * randn(8, N); U = randn(4, N);
  % T = 0.2 and 2: 100 and 1000 sub-steps, both state mode (never T near 1).
  Ts = [0.2 2];
  t_one = zeros($rounds, numel(Ts)); t_par = zeros($rounds, numel(Ts), numel(workers));
  t_fix = zeros($rounds, numel(workers));
  for r = 1:$rounds
    for i = 1:numel(Ts)
      tic; one = chain4_rollout_many(X, U, Ts(i), p{:}, dt); t_one(r, i) = toc;
      for j = 1:numel(workers)
        tic; par = chain4_rollout_parallel(X, U, Ts(i), p{:}, dt, workers(j)); t_par(r, i, j) = toc;
        assert(isequal(par, one));
      end
    end
    for j = 1:numel(workers)
      tic; chain4_rollout_parallel(X(:, 1:8), U(:, 1:8), dt, p{:}, dt, workers(j)); t_fix(r, j) = toc;
    end
  end
  printf('| workers | nsteps = 100: wall (s) | speedup | nsteps = 1000: wall (s) | speedup | fixed cost per call (s) |\n');
  printf('|---|---|---|---|---|---|\n');
  printf('| one plain call | %.2f | 1 | %.2f | 1 | |\n', median(t_one(:, 1)), median(t_one(:, 2)));
  for j = 1:numel(workers)
    a = median(t_par(:, 1, j)); b = median(t_par(:, 2, j));
    printf('| %d | %.2f | %.2f | %.2f | %.2f | %.3f |\n', workers(j), a, median(t_one(:, 1)) / a, ...
           b, median(t_one(:, 2)) / b, median(t_fix(:, j)));
  end
  printf('\n%d rounds, medians; %d cores, load average %s\n', $rounds, nproc(), fileread('/proc/loadavg'));
" </dev/null
