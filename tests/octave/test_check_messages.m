% The words of the input checks in Octave: N-D shapes, too few inputs,
% misshapen batches and their warnings, K far below 1.
m = [4 3 2 1]; l = [2 2 2 2]; I = [1 2 3 4]; g = 10; d = [1 2 3 4];
terms = @(varargin) chain4_dynamics_terms(varargin{:});
many = @(X, U, varargin) chain4_rollout_many(X, U, 0.02, varargin{:});
X = reshape(0.1 * (1:24), 8, 3); U = reshape(0.1 * (1:12), 4, 3);

% Exact messages: every dimension shown, too few and too many inputs.
expect_error(@() terms(zeros(1, 8), m, l, I, g), 'chain4_dynamics_terms:nrhs', ...
  'Expected at least 6 input arguments (state, masses, lengths, inertias, g, damping); got 5.');
expect_error(@() terms(zeros(1, 8), m, l, I, g, d, 1), 'chain4_dynamics_terms:nrhs', ...
  'Expected at most 6 input arguments (state, masses, lengths, inertias, g, damping); got 7.');
expect_error(@() many(X, U, m, l, I, g, d, 0.01, 8), 'chain4_rollout_many:nrhs', ...
  'Expected at most 9 input arguments (states, torques, T, masses, lengths, inertias, g, damping, dt); got 10.');
expect_error(@() chain2_linearize(1:4, 1:2, 1:2, 1:2, 1:2, 9.81, 1:2, []), 'chain2_linearize:nrhs', 'at most 7');
expect_error(@() chain2_rollout(1:4, 1:2, 1, 1:2, 1:2, 1:2, 9.81, 1:2, 1, [], [], 'extra'), ...
             'chain2_rollout:nrhs', 'got 12');
expect_error(@() attractor_rollout(0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 6, {}), 'attractor_rollout:nrhs', 'at most 11');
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
% A 12 x N result fed back as states is read in memory order like any other
% layout, and the warning says so and what to pass; its first 8 rows are
% the states.
S = reshape(many(X, U, m, l, I, g, d, 0.01), [], 3);
lastwarn('', '');
assert(isequal(many(S, U, m, l, I, g, d, 0.01), many(reshape(S(1:24), 8, 3), U, m, l, I, g, d, 0.01)));
[msg, got] = lastwarn();
assert(strcmp(got, 'chain4_rollout_many:stateRows'), 'warning %s', got);
assert(strcmp(msg, ['chain4_rollout_many: Input 1 (states) is a 12x3 double array; states are 8 x N, one column per sample, ' ...
                    'and are read 8 values per sample in memory order: sample k from elements 8k-7 to 8k, ' ...
                    'not from column k. To roll on from a 12 x N result S, pass its states S(1:8, :).']), ...
       'warning "%s"', msg);
lastwarn('', '');
many(S(1:8, :), U, m, l, I, g, d, 0.01);
assert(isempty(lastwarn()));
lastwarn('', '');
assert(isequal(many(X, U, m, l, I, g, d, 0.01), want));
assert(isequal(size(many([], [], m, l, I, g, d, 0.01)), [0 1]));
[msg, got] = lastwarn();
assert(isempty(got) && isempty(msg), 'unexpected warning %s: %s', got, msg);
% A refused batch does not warn as well.
expect_error(@() many(X(:, 1)', U(:, 1), m, l, I, g, d, 0.01), 'chain4_rollout_many:tooFewElements');
[msg, got] = lastwarn();
assert(isempty(got), 'unexpected warning %s: %s', got, msg);

% Time asked (T ~= 0, NaN included) and no sub-step run: the results as
% ever, and a warning that says why; T = 0 says nothing.  The start state
% comes back through pi + q1: 0.3 as 0x3fd3333333333330.
rest = chain4_rollout_many(X, U, 0, m, l, I, g, d, 1);
for c = {{0.3, 1, 'T / dt = 0.3 rounds to 0'}, {NaN, 1, 'T is NaN'}, {Inf, 1, 'T is infinite'}, ...
         {-2, 1, 'T and dt have opposite signs'}, {2, 0, 'dt is 0'}, {2.2e9, 1, '32-bit'}}
  [T, dt, why] = c{1}{:};
  s = expect_warning(@() chain4_rollout_many(X, U, T, m, l, I, g, d, dt), 'chain4_rollout_many:noSubsteps', why);
  assert(isequaln(s, rest), 'T = %g, dt = %g', T, dt);
end
s = expect_warning(@() chain4_rollout_many(X, U, 1, m, l, I, g, d, 0), 'chain4_rollout_many:noSubsteps', ...
                   'T = 1 and dt = 0 give no sub-step (dt is 0): every acceleration is NaN.');
assert(all(isnan(s)) && numel(s) == 12);
x2 = [0.3 0.1 -0.2 0.4]; p2 = {[1 1], [1 1], [0.1 0.1], 9.81, [0.1 0.1]};
y = expect_warning(@() chain2_rollout(x2, [1 2], 0.5, p2{:}, 2, [], []), 'chain2_rollout:noSubsteps', ...
                   'T = 0.5 and dt = 2 give no sub-step (T / dt = 0.25 rounds to 0): the start state comes back');
assert(strcmp(num2hex(y(1)), '3fd3333333333330') && isequal(y(2:6), [0.1; -0.2; 0.4; 0; 0]));
y = expect_warning(@() chain2_rollout(x2, [1 2], 1, p2{:}, NaN, [], []), 'chain2_rollout:noSubsteps', 'dt is NaN');
assert(all(isnan(y)) && numel(y) == 2);
expect_warning(@() chain2_rollout(x2, [1 2], 0, p2{:}, 0, [], []), '');
expect_warning(@() chain2_rollout(x2, [1 2], 2, p2{:}, -1, [], []), 'chain2_rollout:noSubsteps', 'round(T / dt) = -2 is negative');
expect_warning(@() chain2_rollout(x2, [1 2], -0.02, p2{:}, -0.01, [], []), '');
expect_warning(@() chain4_rollout_many(X, U, 0, m, l, I, g, d, 0), '');
expect_warning(@() chain4_rollout_many(X, U, 0, m, l, I, g, d, NaN), '');
% A warning made an error is raised as one, and the session carries on.
state = warning('error', 'chain4_rollout_many:noSubsteps');
expect_error(@() chain4_rollout_many(X, U, 0.3, m, l, I, g, d, 1), 'chain4_rollout_many:noSubsteps', 'rounds to 0');
warning(state);
assert(isequaln(chain4_rollout_many(X, U, -0, m, l, I, g, d, 1), rest));

% D is the row count of F: inputs read per dimension that hold more values
% are warned about and read as before; inputs not read are not looked at.
a2 = {[0.3 -1.7], [0.1 0.45], [1.1 0.7], [2.3 -1.7], 25.3, 6.1, reshape(0.1 * (1:6), 2, 3), [1.7 -0.9], 1.1, 0.021, 6};
with = @(k, v, K) [a2(1:k-1), {v}, a2(k+1:10), {K}];
[Y, Yd] = attractor_rollout(a2{:});
[Y3, Yd3] = expect_warning(@() attractor_rollout(with(1, [0.3 -1.7 9], 6){:}), 'attractor_rollout:dimensionMismatch', ...
  'D = 2, the rows of input 7 (F), but input 1 (y0) has 3 elements; the call reads the first 2 of them.');
assert(isequal(Y3, Y) && isequal(Yd3, Yd));
expect_warning(@() attractor_rollout(with(8, [1.7 -0.9 5], 2){:}), 'attractor_rollout:dimensionMismatch', 'input 8 (w) has 3 elements');
Y0 = expect_warning(@() attractor_rollout(with(7, [], 4){:}), 'attractor_rollout:dimensionMismatch', ...
  'D = 0, the rows of input 7 (F), but input 1 (y0) has 2 elements');
assert(isequal(size(Y0), [0 4]));
expect_warning(@() attractor_rollout(with(3, [1 2 3], 1){:}), '');
expect_warning(@() attractor_rollout(with(1, [1 2 3], 0){:}), '');
expect_warning(@() attractor_rollout(a2{:}), '');

% Every finite K below 1 gives D x 0 outputs; non-finite K stays an error.
for K = [-5, -2^31, -2^31 - 1, -3e9, -1e300]
  [Y, Yd, Z] = attractor_rollout([1 2], [3 4], [], [], 1, 1, zeros(2, 3), [], 1, 1, K);
  assert(isequal(size(Y), [2 0]) && isequal(size(Yd), [2 0]) && isequal(size(Z), [2 0]), 'K = %g', K);
end
expect_error(@() attractor_rollout(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -Inf), 'attractor_rollout:notFinite', 'K');
