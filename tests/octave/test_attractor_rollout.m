% attractor_rollout loaded and called by Octave.
f = @(varargin) attractor_rollout(varargin{:});

% NF < K: column NF unused, later steps unforced; all three outputs.
[Y, Yd, Z] = attractor_rollout(0, 0, 0, 0, 1, 1, [100 200 300], 1, 1, 1, 6);
assert(isequal(Yd, [0 100 100 -200 0 0]) && isequal(Y, [0 100 200 0 0 0]));
assert(isequal(Z, zeros(1, 6)));
% NF >= K: columns past K - 1 unused.
[Y, Yd] = attractor_rollout(0, 0, 0, 0, 1, 1, [100 200 300 0 0 NaN NaN], 1, 1, 1, 6);
assert(isequal(Yd, [0 100 100 100 -300 0]) && isequal(Y, [0 100 200 300 0 0]));
% K is truncated, not rounded; K = 1 reads neither g, gd, w nor F.
assert(isequal(size(f(0, 0, 0, 0, 1, 1, [100 200 300], 1, 1, 1, 7.9)), [1 7]));
assert(isequal(size(f(0, 0, 0, 0, 1, 1, [100 200 300], 1, 1, 1, 5.5)), [1 5]));
[Y, Yd, Z] = attractor_rollout([1; 2], [3; 4], [], [], 1, 1, NaN(2, 3), [], 1, 1, 1);
assert(isequal(Y, [1; 2]) && isequal(Yd, [3; 4]) && isequal(Z, [0; 0]));
% The goal moves at tau*gd and reaches g at K*dt.
[Y, Yd] = attractor_rollout(0, 0, 10, 1, 1, 1, zeros(1, 0), 1, 1, 1, 3);
assert(isequal(Y, [0 9 10]) && isequal(Yd, [0 9 1]));

% Empty outputs: D x 0 forcing keeps D; 0 x NF gives 0 x K; K < 1 gives D x 0.
[Y, Yd, Z] = attractor_rollout([1 1], [0 0], [0 0], [0 0], 1, 1, zeros(2, 0), [1 1], 1, 1, 4);
assert(isequal(Y, [1 0 0 0; 1 0 0 0]) && isequal(Yd, [0 -1 0 0; 0 -1 0 0]) && isequal(Z, zeros(2, 4)));
[Y, Yd, Z] = attractor_rollout([], [], [], [], 1, 1, zeros(0, 3), [], 1, 1, 5);
assert(isequal(size(Y), [0 5]) && isequal(size(Yd), [0 5]) && isequal(size(Z), [0 5]));
for K = [0 0.9 -0.5 -7]
  [Y, Yd, Z] = attractor_rollout([1 2], [3 4], [], [], 1, 1, zeros(2, 3), [], 1, 1, K);
  assert(isequal(size(Y), [2 0]) && isequal(size(Yd), [2 0]) && isequal(size(Z), [2 0]));
end

% Several dimensions, shapes free: start at a fixed goal stays exactly there.
y0 = [0.3 -1.7 2.25];
[Y, Yd, Z] = attractor_rollout(y0, [0 0 0], y0', zeros(3, 1), 25.3, 6.1, zeros(3, 9), ...
                               [1.7 -0.9 2.3], 1.1, 0.021, 40);
assert(isequal(Y, repmat(y0', 1, 40)) && isequal(Yd, zeros(3, 40)) && isequal(Z, zeros(3, 40)));
% tau = 0: NaN from the second column on.
[Y, Yd] = attractor_rollout(y0, [0 0.45 -0.6], [1 1 1], [1 1 1], 25.3, 6.1, ones(3, 9), ...
                            [1 1 1], 0, 0.021, 6);
assert(isequal(Y(:, 1), y0') && isequal(Yd(:, 1), [0; 0.45; -0.6]));
assert(all(all(isnan(Y(:, 2:end)))) && all(all(isnan(Yd(:, 2:end)))));

% Continuous time: critically damped towards a fixed goal, first order in dt.
alpha = 8; beta = 2; tau = 2; g = 3;
err = zeros(1, 2); steps = [0.002 0.001];
for k = 1:2
  dt = steps(k); K = round(1.5 / dt) + 1; s = tau * (0:K-1) * dt;
  Y = attractor_rollout(1, 1, g, 0, alpha, beta, zeros(1, 0), 1, tau, dt, K);
  exact = g + (1 - g + (1 / tau + alpha / 2 * (1 - g)) * s) .* exp(-alpha * s / 2);
  err(k) = max(abs(Y - exact));
  assert(abs(Y(end) - g) < 0.01);
end
assert(err(1) < 6 * steps(1) && err(1) / err(2) > 1.8 && err(1) / err(2) < 2.2);

% One or two outputs give the same leading results; F's fourth column unused.
x = {y0, [0.1 0.45 -0.6], [1.1 0.7 -0.35], [2.3 -1.7 0.61], 25.3, 6.1, ...
     [3.1 -2.2 0.9 NaN; 0.4 5.5 -1.3 NaN; -2.8 0.6 4.4 NaN], [1.7 -0.9 2.3], 1.1, 0.021, 6};
[Y3, Yd3] = attractor_rollout(x{:});
Y1 = attractor_rollout(x{:});
assert(isequal(Y1, Y3));
% Last column to the bit, as in the harness test (attractor_golden.py).
assert(isequal(Y3(:, 6), hex2num({'3fe9f34de541e8c3'; 'bfe27ec74a48e740'; '3fef437dff18698a'})));
assert(isequal(Yd3(:, 6), hex2num({'40140712469326fc'; '4022bc907232c7ce'; 'c025d3428b06add7'})));

% The recurrence as the README and the help state it, written out in plain
% Octave, gives the module's bits: the goal of the new column's time
% (n-1)*dt, forcing column n-1 while n-1 < NF, the acceleration tau^2 * a.
% The goal at the step's start time instead (one step further from g) is
% the likeliest misreading, and must differ.
randn('state', 25);
%        D   K   NF  tau   dt
cases = [1   6   3   1     1;      % column NF unused, later steps unforced
         3   40  12  0.7   0.013;  % NF < K
         2   25  40  2.5   0.02;   % NF >= K: columns K.. ignored
         4   30  0   1.3   0.01];  % no forcing
for c = cases'
  [D, K, NF, tau, dt] = deal(c(1), c(2), c(3), c(4), c(5));
  y0 = randn(D, 1); yd0 = randn(D, 1); g = randn(D, 1); gd = randn(D, 1);
  F = 30 * randn(D, NF); w = randn(D, 1); alpha = 25; beta = 6.25;
  [Y, Yd, Z] = attractor_rollout(y0, yd0, g, gd, alpha, beta, F, w, tau, dt, K);
  for shift = [0 1]
    y = zeros(D, K); yd = zeros(D, K); y(:, 1) = y0; yd(:, 1) = yd0;
    for n = 2:K
      gn = g - (dt * (tau * gd)) * (K - n + 1 + shift);
      if n - 1 < NF, fi = F(:, n - 1); else fi = zeros(D, 1); end
      a = ((gn - y(:, n - 1)) * beta + (tau * gd - yd(:, n - 1)) / tau) * alpha + fi .* w;
      yd(:, n) = ((a * tau) * tau) * dt + yd(:, n - 1);
      y(:, n) = yd(:, n) * dt + y(:, n - 1);
    end
    same = isequal(num2hex(Y(:)), num2hex(y(:))) && isequal(num2hex(Yd(:)), num2hex(yd(:)));
    assert(same == (shift == 0), 'D = %d, K = %d, NF = %d: shift %d', D, K, NF, shift);
  end
  assert(isequal(Z, zeros(D, K)));
end

% Bad calls raise identified errors; the session carries on.
a = {0, 0, 0, 0, 1, 1, [100 200 300], 1, 1, 1, 6};
bad = @(k, v) [a(1:k-1), {v}, a(k+1:end)];
expect_error(@() f(a{1:10}), 'attractor_rollout:nrhs', 'got 10');
expect_error(@() f(a{:}, 1), 'attractor_rollout:nrhs', 'at most 11');
expect_error(@() f(bad(1, 'a'){:}), 'attractor_rollout:notDouble', 'y0');
expect_error(@() f(bad(2, single(0)){:}), 'attractor_rollout:notDouble', 'yd0');
expect_error(@() f(bad(5, true){:}), 'attractor_rollout:notDouble', 'alpha');
expect_error(@() f(bad(7, int8([1 2 3])){:}), 'attractor_rollout:notDouble', 'F');
expect_error(@() f(bad(11, {6}){:}), 'attractor_rollout:notDouble', 'cell');
expect_error(@() f(bad(3, 1i){:}), 'attractor_rollout:complex', '(g)');
expect_error(@() f(bad(9, 1 + 1i){:}), 'attractor_rollout:complex', 'tau');
expect_error(@() f(bad(8, sparse(1)){:}), 'attractor_rollout:sparse', 'w');
expect_error(@() f(bad(7, sparse([1 2 3])){:}), 'attractor_rollout:sparse', 'F');
expect_error(@() f(bad(1, []){:}), 'attractor_rollout:tooFewElements', 'y0');
expect_error(@() f(bad(4, []){:}), 'attractor_rollout:tooFewElements', 'gd');
expect_error(@() f(bad(6, []){:}), 'attractor_rollout:tooFewElements', 'beta');
expect_error(@() f(bad(10, []){:}), 'attractor_rollout:tooFewElements', 'dt');
expect_error(@() f(bad(11, []){:}), 'attractor_rollout:tooFewElements', 'K');
expect_error(@() f(bad(11, NaN){:}), 'attractor_rollout:notFinite', 'K');
expect_error(@() f(bad(11, -Inf){:}), 'attractor_rollout:notFinite', 'K');
expect_error(@() f(bad(11, 2^31){:}), 'attractor_rollout:tooLarge', 'K');
expect_error(@() f(0, 0, 0, 0, 1, 1, zeros(2^16, 0), 1, 1, 1, 2^15), 'attractor_rollout:tooLarge', '2^31');
expect_error(@() f(0, 0, 0, 0, 1, 1, zeros(2^31, 0), 1, 1, 1, 1), 'attractor_rollout:tooLarge', 'rows');
expect_error(@() f(0, 0, 0, 0, 1, 1, zeros(0, 2^31), 1, 1, 1, 1), 'attractor_rollout:tooLarge', 'columns');
expect_nlhs_error(@() attractor_rollout(a{:}), 4, 'attractor_rollout:nlhs');
[Y, Yd] = attractor_rollout(a{:});
assert(isequal(Yd, [0 100 100 -200 0 0]));
