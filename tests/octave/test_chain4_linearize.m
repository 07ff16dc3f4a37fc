% chain4_linearize loaded and called by Octave: every evaluation is
% chain4_rollout_many's module in acceleration mode with one sub-step, on
% random batches with NaN and Inf samples and sample counts no multiple of
% the lanes.
p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
f = @(X, U) reshape(chain4_rollout_many(X, U, 1, p{:}, 1), 4, []);
same = @(a, b) isequal(num2hex(a(:)), num2hex(b(:)));
randn('seed', 2025);

for N = [1 3 13 21]
  X = randn(8, N); X(3, min(6, N)) = NaN; U = 4 * randn(4, N); U(4, min(10, N)) = Inf;
  [qdd, A, B] = chain4_linearize(X, U, p{:});
  assert(isequal(size(A), [4 8 N](1:2 + (N > 1))) && isequal(size(B), [4 4 N](1:2 + (N > 1))));
  assert(same(qdd, f(X, U)));
  % Component k to 1e-05 + x, then less 2e-05, then 1e-05 back, not reset.
  W = [X; U];
  for k = 1:12
    W(k, :) = 1e-05 + W(k, :); plus = f(W(1:8, :), W(9:12, :));
    W(k, :) = W(k, :) - 2e-05; minus = f(W(1:8, :), W(9:12, :));
    W(k, :) = 1e-05 + W(k, :);
    if k <= 8, got = A(:, k, :); else, got = B(:, k - 8, :); end
    assert(same(got, (plus - minus) / 2e-05), 'N = %d, column %d', N, k);
  end
end

% The thread count and the number of outputs move no bit.
X = randn(8, 3001); U = randn(4, 3001);
[q1, A1, B1] = chain4_linearize(X, U, p{:}, 1);
for w = {2, 7, 1024, []}
  [q, A, B] = chain4_linearize(X, U, p{:}, w{1});
  assert(same([q(:); A(:); B(:)], [q1(:); A1(:); B1(:)]));
end
assert(same(chain4_linearize(X, U, p{:}), q1));

% Bad calls raise identified errors; the session carries on.
X = randn(8, 5); U = randn(4, 5);
expect_error(@() chain4_linearize(zeros(8, 0), zeros(4, 0), p{:}), 'chain4_linearize:noSamples', 'states');
expect_error(@() chain4_linearize(X, U(:, 1:4), p{:}), 'chain4_linearize:tooFewElements', 'N = 5');
expect_error(@() chain4_linearize(X, U, p{1:4}, [1 2 3]), 'chain4_linearize:tooFewElements', 'damping');
expect_error(@() chain4_linearize(X, single(U), p{:}), 'chain4_linearize:notDouble', 'torques');
expect_error(@() chain4_linearize(X, U, p{:}, 1.5), 'chain4_linearize:threadCount', 'threads');
expect_error(@() chain4_linearize(X, U, p{1:4}), 'chain4_linearize:nrhs', 'got 6');
expect_nlhs_error(@() chain4_linearize(X, U, p{:}), 4, 'chain4_linearize:nlhs');
assert(same(chain4_linearize(X, U, p{:}), f(X, U)));
