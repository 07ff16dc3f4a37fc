% chain4_rollout_sequence loaded and called by Octave: every bit of
% chain4_rollout_many's module, on random batches with NaN and Inf samples
% and sample counts no multiple of the lanes.
p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
many = @(X, U, T, dt) chain4_rollout_many(X, U, T, p{:}, dt);
seq = @(varargin) chain4_rollout_sequence(varargin{1:3}, p{:}, varargin{4:end});
same = @(a, b) isequal(num2hex(a(:)), num2hex(b(:)));
randn('seed', 2024);

for N = [1 3 13 21]
  X = randn(8, N); X(4, min(6, N)) = NaN; X(7, min(10, N)) = Inf;
  U = repmat(3 * randn(4, 1, N), 1, 6, 1); U(2, :, min(12, N)) = -Inf;
  % Constant torques, dt = 1/16, 4 sub-steps an interval: interval h is
  % chain4_rollout_many at T = h / 4 (state mode, rows 1-8), and at h = 4
  % (T = 1) its acceleration mode gives the interval's accelerations.
  [T, A] = seq(X, U, 0.25, 1 / 16);
  assert(isequal(size(T), [8 6 N](1:2 + (N > 1))) && isequal(size(A), [4 6 N](1:2 + (N > 1))));
  for h = [1 2 3 5 6]
    S = reshape(many(X, reshape(U(:, 1, :), 4, N), h / 4, 1 / 16), 12, N);
    assert(same(T(:, h, :), S(1:8, :)), 'N = %d, interval %d', N, h);
  end
  assert(same(A(:, 4, :), many(X, reshape(U(:, 1, :), 4, N), 1, 1 / 16)));
  % One interval of any torques: the state-mode blocks' rows 1-8.
  V = 5 * randn(4, 1, N);
  S = reshape(many(X, reshape(V, 4, N), 0.05, 0.001), 12, N);
  assert(same(seq(X, V, 0.05, 0.001), S(1:8, :)));
end

% The thread count moves no bit on a batch worth several threads.
X = randn(8, 4003); U = randn(4, 6, 4003);
[T1, A1] = seq(X, U, 0.004, 0.001, 1);
for w = {2, 5, 1024, []}
  [Tw, Aw] = seq(X, U, 0.004, 0.001, w{1});
  assert(same(Tw, T1) && same(Aw, A1));
end

% No sub-step: the start state in every interval, NaN accelerations, said.
x = [0.3 1 0.2 2 0.1 3 -0.4 4]';
[T, A] = expect_warning(@() seq(x, ones(4, 3), 0.3, 1), 'chain4_rollout_sequence:noSubsteps', 'NaN accelerations');
assert(all(T(1, :) == 0.3 - 3 * eps(0.3)) && isequal(T(2:8, :), repmat(x(2:8), 1, 3)) && all(isnan(A(:))));

% Bad calls raise identified errors; the session carries on.
X = randn(8, 5); U = randn(4, 3, 5);
expect_error(@() seq(zeros(8, 0), zeros(4, 3, 0), 0.02, 0.01), 'chain4_rollout_sequence:noSamples', 'states');
expect_error(@() seq(X, zeros(4, 0, 5), 0.02, 0.01), 'chain4_rollout_sequence:noIntervals', '4x0x5');
expect_error(@() seq(X, U(:, :, 1:4), 0.02, 0.01), 'chain4_rollout_sequence:torqueShape', 'N = 5');
expect_error(@() seq(X, reshape(U, 4, 15), 0.02, 0.01), 'chain4_rollout_sequence:torqueShape', '4x15 double');
expect_error(@() seq(X(1:7, :), U, 0.02, 0.01), 'chain4_rollout_sequence:tooFewElements', 'states');
expect_error(@() chain4_rollout_sequence(X, U, 0.02, [4 3 2], p{2:end}, 0.01), 'chain4_rollout_sequence:tooFewElements', 'masses');
expect_error(@() seq(X, int8(U), 0.02, 0.01), 'chain4_rollout_sequence:notDouble', 'torques');
expect_error(@() seq(X, U, 0.02, 0.01, 0), 'chain4_rollout_sequence:threadCount', 'threads');
expect_error(@() seq(X, U, 0.02), 'chain4_rollout_sequence:nrhs', 'got 8');
expect_nlhs_error(@() seq(X, U, 0.02, 0.01), 3, 'chain4_rollout_sequence:nlhs');
assert(isequal(size(seq(X, U, 0.02, 0.01)), [8 3 5]));
