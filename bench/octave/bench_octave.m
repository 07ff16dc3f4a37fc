function bench_octave(rounds)
  % The Octave half of scripts/bench.sh, with the modules, the empty
  % modules, this folder and tests/octave on the path.  Prints @row and @note lines:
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
    print_row(section, names{1}, whats{1}, 'ns per sample-step', per, t(:, 1), t(:, 1), '');
    print_row(section, names{2}, whats{2}, 'ns per sample-step', per, t(:, 2), t(:, 1), ...
              sprintf('module %.2fx faster', ratio));
    A = reshape(a, 12, []); B = reshape(b, 12, []);
    ds = max(max(abs(A(1:8, :) - B(1:8, :)))) / max(max(abs(A(1:8, :))));
    dh = max(max(abs(A(9:12, :) - B(9:12, :)))) / max(max(abs(A(9:12, :))));
    status = 'check';
    if ~(ds < 1e-9 && dh < 1e-9), status = 'CHECK FAILED'; end
    printf('@note|%s|%s: plain Octave vs module, largest difference %.2g of the state scale, %.2g of the passive-torque scale (bound 1e-9)\n', ...
           section, status, ds, dh);
  end

  % Small calls against empty modules: each module's first valid call
  % (tests/octave/valid_calls.m).
  section = 'per call in Octave: module vs empty modules given the same inputs';
  K = 2000;
  all_calls = valid_calls();
  [~, first] = unique({all_calls.name}, 'first');
  calls = all_calls(sort(first));
  variant_names = {'', ' empty+outputs', ' empty'};
  variant_whats = {'the module', 'empty module, same inputs, same outputs', ...
                   'empty module, same inputs, no outputs'};
  for c = 1:numel(calls)
    call = calls(c);
    fns = {call.name, ['bench_empty_' call.name], 'bench_empty_none'};
    what = sprintf('%s, %s', call.name, call.what);
    t = zeros(rounds, 3);
    for v = 1:3, small_call(fns{v}, call.args, call.nargout * (v < 3), 10); end  % load, warm up
    for r = 1:rounds
      for v = circshift(1:3, [0, r - 1])
        t(r, v) = small_call(fns{v}, call.args, call.nargout * (v < 3), K);
      end
    end
    per = 1e6 / K;
    print_row(section, call.name, [what ': ' variant_whats{1}], 'us per call', ...
              per, t(:, 1), t(:, 1), '');
    for v = 2:3
      ratio = median(t(:, 1)) / median(t(:, v));
      reading = sprintf('module %.2fx the empty module', ratio);
      print_row(section, [call.name variant_names{v}], [what ': ' variant_whats{v}], ...
                'us per call', per, t(:, v), t(:, 1), reading);
    end
  end
end

function e = small_call(name, args, nout, K)
  % K calls of the function name with args, asking for nout outputs: the
  % module, its empty module or the empty module that creates nothing.
  % The loop is spelled out with plain variables, as a user would write
  % it, so that nothing but the call is timed (a function handle and a
  % cell's expansion would cost as much as a small call).
  for j = 1:numel(args), eval(sprintf('a%d = args{%d};', j, j)); end
  ins = strjoin(arrayfun(@(j) sprintf('a%d', j), 1:numel(args), 'UniformOutput', false), ', ');
  outs = '';
  if nout > 0
    outs = ['[' strjoin(arrayfun(@(j) sprintf('o%d', j), 1:nout, 'UniformOutput', false), ', ') '] = '];
  end
  eval(sprintf('t0 = tic; for k = 1:K, %s%s(%s); end; e = toc(t0);', outs, name, ins));
end
