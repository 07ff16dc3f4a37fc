function bench_sequence_linearize(rounds)
  % The sequence rollout and the linearization in Octave, for
  % scripts/bench.sh (the modules and this folder on the path).  Prints
  % @row and @note lines:
  %  - N = 4000 samples, H = 50 intervals of 50 sub-steps: one
  %    chain4_rollout_sequence call against 50 chain4_rollout_many calls
  %    (one per interval, each rolling on from the last, the states kept)
  %    and against one chain4_rollout_many call over the same 2500
  %    sub-steps;
  %  - N = 10000: chain4_linearize against its 25 evaluations done as 25
  %    chain4_rollout_many acceleration-mode calls, the differences formed
  %    in Octave.
  % All on one thread (the modules' thread count 1), then the modules again
  % on the CPUs this process may use.  Interleaved rounds, the order
  % rotated each round; medians and p25-p75.
  if nargin < 1, rounds = 15; end
  p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
  rand('seed', 20270102);

  % The sequence: half near hanging, half near upright, random torques.
  N = 4000; H = 50; nsub = 50; dt = 0.001; Ti = nsub * dt;
  X = zeros(8, N);
  X([1 3 5 7], :) = 0.2 * (2 * rand(4, N) - 1);
  X([2 4 6 8], :) = 0.5 * (2 * rand(4, N) - 1);
  X(1, 1:2:end) -= pi;
  U = 5 * (2 * rand(4, H, N) - 1);
  Uh = arrayfun(@(h) reshape(U(:, h, :), 4, N), 1:H, 'UniformOutput', false);
  U1 = Uh{1};
  section = sprintf(['chain4_rollout_sequence in Octave, N = %d, H = %d intervals x %d ' ...
                     'sub-steps (dt = %g), one thread'], N, H, nsub, dt);
  names = {'sequence', 'many x 50', 'many once', 'sequence, CPUs'};
  whats = {'one chain4_rollout_sequence call (threads = 1)', ...
           '50 chain4_rollout_many calls, one per interval, states kept', ...
           'one chain4_rollout_many call over the 2500 sub-steps', ...
           'one chain4_rollout_sequence call, the CPUs this process may use'};
  t = zeros(rounds, 4);
  for r = 1:rounds
    for i = circshift(1:4, [0, r - 1])
      t0 = tic;
      switch i
        case 1, Y = chain4_rollout_sequence(X, U, Ti, p{:}, dt, 1);
        case 2
          Z = zeros(8, H, N); x = X;
          for h = 1:H
            S = reshape(chain4_rollout_many(x, Uh{h}, Ti, p{:}, dt), 12, N);
            x = S(1:8, :);
            Z(:, h, :) = reshape(x, 8, 1, N);
          end
        case 3, W = chain4_rollout_many(X, U1, H * Ti, p{:}, dt);
        case 4, Y = chain4_rollout_sequence(X, U, Ti, p{:}, dt);
      end
      t(r, i) = toc(t0);
    end
  end
  per = 1e9 / (N * H * nsub);
  unit = 'ns per sample-step';
  print_row(section, names{1}, whats{1}, unit, per, t(:, 1), t(:, 1), '');
  m = median(t(:, 2)) / median(t(:, 1));
  print_row(section, names{2}, whats{2}, unit, per, t(:, 2), t(:, 1), ...
            sprintf('sequence %.2fx faster; target >= 1.3x %s', m, verdict(m >= 1.3)));
  m = median(t(:, 3)) / median(t(:, 1));
  print_row(section, names{3}, whats{3}, unit, per, t(:, 3), t(:, 1), ...
            sprintf('sequence at %.2fx its time; target within 1.1x %s', 1 / m, verdict(1 / m <= 1.1)));
  m = median(t(:, 1)) / median(t(:, 4));
  print_row(section, names{4}, whats{4}, unit, per, t(:, 4), t(:, 1), ...
            sprintf('%.2fx faster than one thread', m));
  % The bits: constant torques give chain4_rollout_many's state at every
  % interval; the last against the one long call.
  C = chain4_rollout_sequence(X, repmat(reshape(U1, 4, 1, N), 1, H, 1), Ti, p{:}, dt, 1);
  S = reshape(W, 12, N);
  status = 'check';
  if ~isequal(num2hex(reshape(C(:, H, :), [], 1)), num2hex(reshape(S(1:8, :), [], 1)))
    status = 'CHECK FAILED';
  end
  printf('@note|%s|%s: under constant torques the last interval holds every bit of the one chain4_rollout_many call over %d sub-steps\n', ...
         section, status, H * nsub);

  % The linearization.
  N = 10000;
  X = zeros(8, N);
  X([1 3 5 7], :) = 0.2 * (2 * rand(4, N) - 1);
  X([2 4 6 8], :) = 0.5 * (2 * rand(4, N) - 1);
  X(1, 1:2:end) -= pi;
  U = 5 * (2 * rand(4, N) - 1);
  section = sprintf('chain4_linearize in Octave, N = %d, one thread', N);
  names = {'linearize', 'many x 25', 'linearize, CPUs'};
  whats = {'one chain4_linearize call (threads = 1), [qdd, A, B]', ...
           '25 chain4_rollout_many acceleration-mode calls, differences in Octave', ...
           'one chain4_linearize call, the CPUs this process may use'};
  reps = 5;
  t = zeros(rounds, 3);
  for r = 1:rounds
    for i = circshift(1:3, [0, r - 1])
      t0 = tic;
      for k = 1:reps
        switch i
          case 1, [q, A, B] = chain4_linearize(X, U, p{:}, 1);
          case 2, [q2, A2, B2] = by_rollout_many(X, U, p);
          case 3, [q, A, B] = chain4_linearize(X, U, p{:});
        end
      end
      t(r, i) = toc(t0);
    end
  end
  per = 1e9 / (reps * N);
  unit = 'ns per sample';
  print_row(section, names{1}, whats{1}, unit, per, t(:, 1), t(:, 1), '');
  m = median(t(:, 2)) / median(t(:, 1));
  print_row(section, names{2}, whats{2}, unit, per, t(:, 2), t(:, 1), ...
            sprintf('linearize %.2fx faster; target >= 2x %s', m, verdict(m >= 2)));
  m = median(t(:, 1)) / median(t(:, 3));
  print_row(section, names{3}, whats{3}, unit, per, t(:, 3), t(:, 1), ...
            sprintf('%.2fx faster than one thread', m));
  status = 'check';
  if ~isequal(num2hex([q(:); A(:); B(:)]), num2hex([q2(:); A2(:); B2(:)]))
    status = 'CHECK FAILED';
  end
  printf('@note|%s|%s: chain4_linearize and the 25 chain4_rollout_many calls give the same bits\n', ...
         section, status);
end

function [q, A, B] = by_rollout_many(X, U, p)
  % The 25 evaluations as chain4_rollout_many calls, each component moved
  % as chain4_linearize moves it.
  N = columns(X);
  f = @(x, u) reshape(chain4_rollout_many(x, u, 1, p{:}, 1), 4, N);
  q = f(X, U);
  A = zeros(4, 8, N); B = zeros(4, 4, N);
  W = [X; U];
  for k = 1:12
    W(k, :) = 1e-05 + W(k, :); plus = f(W(1:8, :), W(9:12, :));
    W(k, :) = W(k, :) - 2e-05; minus = f(W(1:8, :), W(9:12, :));
    W(k, :) = 1e-05 + W(k, :);
    if k <= 8
      A(:, k, :) = reshape((plus - minus) / 2e-05, 4, 1, N);
    else
      B(:, k - 8, :) = reshape((plus - minus) / 2e-05, 4, 1, N);
    end
  end
end

function s = verdict(met)
  if met, s = 'met'; else, s = 'MISSED'; end
end
