% The words of the input checks in Octave: N-D shapes, too few inputs,
% misshapen batches and their warnings, K far below 1.
m = [4 3 2 1]; l = [2 2 2 2]; I = [1 2 3 4]; g = 10; d = [1 2 3 4];
terms = @(varargin) chain4_dynamics_terms(varargin{:});
many = @(X, U, varargin) chain4_rollout_many(X, U, 0.02, varargin{:});
X = reshape(0.1 * (1:24), 8, 3); U = reshape(0.1 * (1:12), 4, 3);

% Exact messages: every dimension shown, "at least" where more inputs are accepted.
expect_error(@() terms(zeros(1, 8), m, l, I, g), 'chain4_dynamics_terms:nrhs', ...
  'Expected at least 6 input arguments (state, masses, lengths, inertias, g, damping); got 5.');
expect_error(@() terms(zeros(1, 1, 7), m, l, I, g, d), 'chain4_dynamics_terms:tooFewElements', ...
  'Input 1 (state) must hold at least 8 values; got a 1x1x7 double array with 7.');
expect_error(@() many(X, U, zeros(2, 2, 0, 5), l, I, g, d, 0.01), 'chain4_rollout_many:tooFewElements', ...
  'Input 4 (masses) must hold at least 4 values; got a 2x2x0x5 double array with 0.');
expect_error(@() many(int8(zeros([ones(1, 9) 2])), U, m, l, I, g, d, 0.01), 'chain4_rollout_many:notDouble', ...
  'got a 1x1x1x1x1x1x1x1x... int8 array.');
expect_error(@() many(X(:, 1)', U(:, 1), m, l, I, g, d, 0.01), 'chain4_rollout_many:tooFewElements', ...
  'got a 1x8 double array with 8 (states are 8 x N, one column per sample).');
expect_error(@() many(X, U(:, 1:2), m, l, I, g, d, 0.01), 'chain4_rollout_many:tooFewElements', ...
  '(N = 3); got a 4x2 double array with 8.');

% Batches with other row counts: read as before, warned about under an
% identifier that turns the warning off; 8 x N and 4 x N, or an empty
% batch of [], say nothing.
want = many(X, U, m, l, I, g, d, 0.01);
cases = {{reshape(0.1 * (1:48), 16, 3), U, 'chain4_rollout_many:stateRows', 'Input 1 (states) is a 16x3 double array; states are 8 x N'}, ...
         {X, reshape(U, 2, 6), 'chain4_rollout_many:torqueRows', 'Input 2 (torques) is a 2x6 double array; torques are 4 x N'}, ...
         {X, U(:), 'chain4_rollout_many:torqueRows', '12x1 double'}};
for k = 1:numel(cases)
  [Xk, Uk, id, text] = cases{k}{:};
  lastwarn('', '');
  assert(isequal(many(Xk, Uk, m, l, I, g, d, 0.01), want));
  [msg, got] = lastwarn();
  assert(strcmp(got, id), 'warning %s, want %s', got, id);
  assert(~isempty(strfind(msg, text)), 'warning "%s" lacks "%s"', msg, text);
  state = warning('off', id);
  lastwarn('', '');
  assert(isequal(many(Xk, Uk, m, l, I, g, d, 0.01), want));
  [msg, got] = lastwarn();
  assert(isempty(got) && isempty(msg), 'warning %s while turned off', got);
  warning(state);
end
lastwarn('', '');
assert(isequal(many(X, U, m, l, I, g, d, 0.01), want));
assert(isequal(size(many([], [], m, l, I, g, d, 0.01)), [0 1]));
[msg, got] = lastwarn();
assert(isempty(got) && isempty(msg), 'unexpected warning %s: %s', got, msg);
% A refused batch does not warn as well.
expect_error(@() many(X(:, 1)', U(:, 1), m, l, I, g, d, 0.01), 'chain4_rollout_many:tooFewElements');
[msg, got] = lastwarn();
assert(isempty(got), 'unexpected warning %s: %s', got, msg);

% Every finite K below 1 gives D x 0 outputs; non-finite K stays an error.
for K = [-5, -2^31, -2^31 - 1, -3e9, -1e300]
  [Y, Yd, Z] = attractor_rollout([1 2], [3 4], [], [], 1, 1, zeros(2, 3), [], 1, 1, K);
  assert(isequal(size(Y), [2 0]) && isequal(size(Yd), [2 0]) && isequal(size(Z), [2 0]), 'K = %g', K);
end
expect_error(@() attractor_rollout(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -Inf), 'attractor_rollout:notFinite', 'K');
