function bench_octave(rounds)
  % The Octave half of scripts/bench.sh, with the modules, the empty
  % modules and this folder on the path.  Prints @row and @note lines:
  %  - chain4_rollout_many against plain_rollout4 (plain vectorized Octave)
  %    at N = 10000 and N = 100, 100 sub-steps, state mode, with the
  %    largest difference of their results;
  %  - per call, each module against an empty module given the same inputs
  %    that creates the same outputs, and one that creates nothing.
  % Interleaved rounds, the order rotated each round; medians and p25-p75.
  if nargin < 1, rounds = 15; end
  m = [4 3 2 1]; l = [2 2 2 2]; I = [1 2 3 4]; g = 10; d = [1 2 3 4];

  for N = [10000 100]
    % Half near hanging, half near upright; small rates; random torques.
    rand('seed', 20261218);
    X = zeros(8, N);
    X([1 3 5 7], :) = 0.2 * (2 * rand(4, N) - 1);
    X([2 4 6 8], :) = 0.5 * (2 * rand(4, N) - 1);
    X(1, 1:2:end) -= pi;
    U = 5 * (2 * rand(4, N) - 1);
    reps = max(1, round(1000 / N));   % keep each timing near 10 ms or more
    section = sprintf(['chain4_rollout_many in Octave, N = %d, nsteps = 100 ' ...
                       '(T = 0.1, dt = 0.001), state mode'], N);
    names = {'module', 'plain'};
    whats = {'chain4_rollout_many.mex', 'plain vectorized Octave (plain_rollout4.m)'};
    t = zeros(rounds, 2);
    a = chain4_rollout_many(X, U, 0.1, m, l, I, g, d, 0.001);
    b = plain_rollout4(X, U, 0.1, m, l, I, g, d, 0.001);
    for r = 1:rounds
      for i = circshift(1:2, [0, r - 1])
        t0 = tic;
        if i == 1
          for k = 1:reps, a = chain4_rollout_many(X, U, 0.1, m, l, I, g, d, 0.001); end
        else
          for k = 1:reps, b = plain_rollout4(X, U, 0.1, m, l, I, g, d, 0.001); end
        end
        t(r, i) = toc(t0);
      end
    end
    per = 1e9 / (reps * N * 100);
    ratio = median(t(:, 2)) / median(t(:, 1));
    target = 8;
    if N <= 100, target = 30; end
    print_row(section, names{1}, whats{1}, 'ns per sample-step', per, t(:, 1), t(:, 1), '');
    print_row(section, names{2}, whats{2}, 'ns per sample-step', per, t(:, 2), t(:, 1), ...
              sprintf('module %.2fx faster (target >= %gx)', ratio, target));
    A = reshape(a, 12, []); B = reshape(b, 12, []);
    ds = max(max(abs(A(1:8, :) - B(1:8, :)))) / max(max(abs(A(1:8, :))));
    dh = max(max(abs(A(9:12, :) - B(9:12, :)))) / max(max(abs(A(9:12, :))));
    status = 'check';
    if ~(ds < 1e-9 && dh < 1e-9), status = 'CHECK FAILED'; end
    printf('@note|%s|%s: plain Octave vs module, largest difference %.2g of the state scale, %.2g of the passive-torque scale (bound 1e-9)\n', ...
           section, status, ds, dh);
  end

  % Small calls against empty modules.
  section = 'per call in Octave: module vs empty modules given the same inputs';
  K = 2000;
  calls = {'chain4_dynamics_terms', 'chain4_dynamics_terms (one state, [M, h])'; ...
           'chain2_linearize', 'chain2_linearize ([qdd, A, B])'; ...
           'chain2_rollout', 'chain2_rollout, 10 sub-steps, limits on'; ...
           'attractor_rollout', 'attractor_rollout, D = 1, K = 10, [Y, Yd, Z]'; ...
           'chain4_rollout_many', 'chain4_rollout_many, N = 1, nsteps = 1'};
  variant_names = {'', ' empty+outputs', ' empty'};
  variant_whats = {'the module', 'empty module, same inputs, same outputs', ...
                   'empty module, same inputs, no outputs'};
  for c = 1:rows(calls)
    t = zeros(rounds, 3);
    for v = 1:3, small_call(calls{c, 1}, v, 10); end   % load and warm up
    for r = 1:rounds
      for v = circshift(1:3, [0, r - 1])
        t(r, v) = small_call(calls{c, 1}, v, K);
      end
    end
    per = 1e6 / K;
    print_row(section, calls{c, 1}, [calls{c, 2} ': ' variant_whats{1}], 'us per call', ...
              per, t(:, 1), t(:, 1), '');
    for v = 2:3
      ratio = median(t(:, 1)) / median(t(:, v));
      reading = sprintf('module %.2fx the empty module', ratio);
      if v == 2, reading = [reading ' (target <= 1.3x)']; end
      print_row(section, [calls{c, 1} variant_names{v}], [calls{c, 2} ': ' variant_whats{v}], ...
                'us per call', per, t(:, v), t(:, 1), reading);
    end
  end
end

function print_row(section, name, what, unit, per, t, tref, reading)
  % t and tref: seconds per round of this contender and of the reference;
  % per converts seconds into the unit.  The ratio is of the medians, its
  % spread that of the per-round ratios.
  ratios = t ./ tref;
  printf('@row|%s|%s|%s|%s|%.4g|%.4g|%.4g|%.4g|%.4g|%.4g|%s\n', section, name, what, unit, ...
         per * q(t, 0.5), per * q(t, 0.25), per * q(t, 0.75), q(t, 0.5) / q(tref, 0.5), ...
         q(ratios, 0.25), q(ratios, 0.75), reading);
end

function y = q(v, p)
  % Linear interpolation between order statistics, as the C++ half does.
  v = sort(v(:));
  at = p * (numel(v) - 1);
  lo = floor(at);
  hi = min(lo + 1, numel(v) - 1);
  y = v(lo + 1) + (at - lo) * (v(hi + 1) - v(lo + 1));
end

function e = small_call(name, variant, K)
  % K calls of one module (variant 1), of its empty module creating the same
  % outputs (2) or of the empty module creating nothing (3), all with the
  % module's inputs; each loop spelled out so that nothing but the call
  % differs.
  m = [4 3 2 1]; l = [2 2 2 2]; I = [1 2 3 4]; g = 10; d = [1 2 3 4];
  x = [0.3 1 0.2 2 0.1 3 -0.4 4]'; tau = [1 -1 0.5 0]';
  m2 = [2.1 0.9]; l2 = [0.7 1.3]; I2 = [0.05 0.03]; d2 = [0.2 0.15];
  x2 = [-2.9 0.6 0.35 -0.4]; u2 = [0.7 -0.3];
  L = [0.3 0.2 0.4 -0.1]; G = [30 0.7 20 0.4];
  F = 100 * (1:10);
  switch name
    case 'chain4_dynamics_terms'
      switch variant
        case 1
          t0 = tic; for k = 1:K, [M, h] = chain4_dynamics_terms(x, m, l, I, g, d); end; e = toc(t0);
        case 2
          t0 = tic; for k = 1:K, [M, h] = bench_empty_chain4_dynamics_terms(x, m, l, I, g, d); end; e = toc(t0);
        case 3
          t0 = tic; for k = 1:K, bench_empty_none(x, m, l, I, g, d); end; e = toc(t0);
      end
    case 'chain2_linearize'
      switch variant
        case 1
          t0 = tic; for k = 1:K, [a, A, B] = chain2_linearize(x2, u2, m2, l2, I2, g, d2); end; e = toc(t0);
        case 2
          t0 = tic; for k = 1:K, [a, A, B] = bench_empty_chain2_linearize(x2, u2, m2, l2, I2, g, d2); end; e = toc(t0);
        case 3
          t0 = tic; for k = 1:K, bench_empty_none(x2, u2, m2, l2, I2, g, d2); end; e = toc(t0);
      end
    case 'chain2_rollout'
      switch variant
        case 1
          t0 = tic; for k = 1:K, y = chain2_rollout(x2, u2, 0.1, m2, l2, I2, g, d2, 0.01, L, G); end; e = toc(t0);
        case 2
          t0 = tic; for k = 1:K, y = bench_empty_chain2_rollout(x2, u2, 0.1, m2, l2, I2, g, d2, 0.01, L, G); end; e = toc(t0);
        case 3
          t0 = tic; for k = 1:K, bench_empty_none(x2, u2, 0.1, m2, l2, I2, g, d2, 0.01, L, G); end; e = toc(t0);
      end
    case 'attractor_rollout'
      switch variant
        case 1
          t0 = tic; for k = 1:K, [Y, Yd, Z] = attractor_rollout(0, 0, 1, 0, 25, 6.25, F, 1, 1, 0.01, 10); end; e = toc(t0);
        case 2
          t0 = tic; for k = 1:K, [Y, Yd, Z] = bench_empty_attractor_rollout(0, 0, 1, 0, 25, 6.25, F, 1, 1, 0.01, 10); end; e = toc(t0);
        case 3
          t0 = tic; for k = 1:K, bench_empty_none(0, 0, 1, 0, 25, 6.25, F, 1, 1, 0.01, 10); end; e = toc(t0);
      end
    case 'chain4_rollout_many'
      switch variant
        case 1
          t0 = tic; for k = 1:K, y = chain4_rollout_many(x, tau, 0.001, m, l, I, g, d, 0.001); end; e = toc(t0);
        case 2
          t0 = tic; for k = 1:K, y = bench_empty_chain4_rollout_many(x, tau, 0.001, m, l, I, g, d, 0.001); end; e = toc(t0);
        case 3
          t0 = tic; for k = 1:K, bench_empty_none(x, tau, 0.001, m, l, I, g, d, 0.001); end; e = toc(t0);
      end
  end
end
