#!/usr/bin/env bash
# chain4_rollout_parallel on threads against one plain call of
# chain4_rollout_many, measured in the same interleaved rounds (each round
# runs every contender once, the order rotated; medians): N = 4000 samples
# of 50 sub-steps (one interval of a cross-entropy loop), 10^5 and 10^6 of
# 100, on 1, 2, 4, 8 threads and on every core of the machine; then the
# fixed cost of a threaded call beyond a plain one (8 samples, one
# sub-step, the compiled chain4_rollout_threads and the toolbox function).
# Prints a Markdown table, the cores and the load average before and after.
#   scripts/bench_parallel.sh [rounds-scale]     (1: 31/11/5 rounds)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
scale=${1:-1}
[ -f "$repo_root/build/octave/chain4_rollout_threads.mex" ] ||
  configure_and_build "$repo_root/build" >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
octave-cli --norc --no-history --no-window-system --eval "
  addpath('$repo_root/toolbox'); addpath('$repo_root/build/octave');
  p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
  cores = nproc();
  threads = unique([1 2 4 8 cores]);
  cases = {4000, 50, ceil(31 * $scale); 1e5, 100, ceil(11 * $scale); 1e6, 100, ceil(5 * $scale)};
  printf('| N x sub-steps | one call (ms) |');
  printf(' %d threads |', threads); printf('\n|---|---|%s\n', repmat('---|', 1, numel(threads)));
  for c = 1:size(cases, 1)
    [N, nsteps, rounds] = cases{c, :};
    dt = 0.002; T = nsteps * dt;
    randn('seed', c); X = [0.3 1 0.2 2 0.1 3 -0.4 4]' + 0.1 * randn(8, N); U = randn(4, N);
    one = chain4_rollout_many(X, U, T, p{:}, dt);
    k = numel(threads) + 1;
    t = zeros(rounds, k);
    for r = 1:rounds
      for j = circshift(1:k, [0, r])
        if j == k
          tic; out = chain4_rollout_many(X, U, T, p{:}, dt); t(r, j) = toc;
        else
          tic; out = chain4_rollout_parallel(X, U, T, p{:}, dt, threads(j)); t(r, j) = toc;
          assert(isequal(num2hex(out), num2hex(one)));
        end
      end
    end
    m = median(t);
    printf('| %g x %d | %.2f |', N, nsteps, 1000 * m(k));
    printf(' %.2fx |', m(k) ./ m(1:end - 1)); printf('\n');
  end
  % Fixed cost: 8 samples (one lane group, so one thread runs), one sub-step.
  x = X(:, 1:8); u = U(:, 1:8); reps = 2000;
  t = zeros(15, 3);
  for r = 1:15
    for j = circshift(1:3, [0, r])
      tic;
      for i = 1:reps
        switch j
          case 1, chain4_rollout_many(x, u, dt, p{:}, dt);
          case 2, chain4_rollout_threads(x, u, dt, p{:}, dt, cores);
          case 3, chain4_rollout_parallel(x, u, dt, p{:}, dt, cores);
        end
      end
      t(r, j) = toc / reps;
    end
  end
  m = median(t);
  printf('\nfixed cost of a call of 8 samples, one sub-step: chain4_rollout_many %.1f us; ', 1e6 * m(1));
  printf('beyond it chain4_rollout_threads %+.1f us, chain4_rollout_parallel %+.1f us\n', 1e6 * (m(2) - m(1)), 1e6 * (m(3) - m(1)));
  x = X(:, 1:64); u = U(:, 1:64); t = zeros(15, 2);
  for r = 1:15
    for j = circshift(1:2, [0, r])
      tic;
      for i = 1:200
        if j == 1, chain4_rollout_many(x, u, dt, p{:}, dt); else chain4_rollout_threads(x, u, dt, p{:}, dt, 8); end
      end
      t(r, j) = toc / 200;
    end
  end
  m = median(t);
  printf('64 samples, one sub-step, 8 threads asked (too little work to start one): %+.1f us beyond one call (%.1f us)\n', 1e6 * (m(2) - m(1)), 1e6 * m(1));
  printf('speed-ups: median of one call / median of the threaded call, same rounds; %d cores\n', cores);
" </dev/null
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
