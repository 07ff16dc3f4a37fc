% chain2_rollout loaded and called by Octave.
m = [2.1 0.9]; l = [0.7 1.3]; I = [0.05 0.03]; g = 9.81; d = [0.2 0.15];
x = [-2.9 0.6 0.35 -0.4]; tau = [0.7 -0.3];
L = [0.3 0.2 0.4 -0.1]; K = [30 0.7 20 0.4];
roll = @(T, dt, varargin) chain2_rollout(x, tau, T, m, l, I, g, d, dt, varargin{:});

% T = dt = 1: the accelerations of chain2_linearize, bit for bit.
assert(isequal(roll(1, 1, [], []), chain2_linearize(x, tau, m, l, I, g, d)));

% State mode: 6x1 ending in 0, 0; acceleration mode: 2x1.
y = roll(0.3, 0.01, [], []);
assert(isequal(size(y), [6 1]) && isequal(y(5:6), [0; 0]));
assert(isequal(size(roll(1.001, 0.01, [], [])), [2 1]));
assert(isequal(size(roll(0.999, 0.01, [], [])), [6 1]));

% No sub-step: the state back (through pi + q1) or NaN accelerations, and
% a warning, as time was asked.
w = 'chain2_rollout:noSubsteps';
assert(isequal(expect_warning(@() roll(0.5, 2, [], []), w, 'then 0, 0'), [x'; 0; 0]));
assert(all(isnan(expect_warning(@() roll(1, 0, [], []), w, 'both accelerations are NaN'))));
assert(all(isnan(expect_warning(@() roll(1, 3, [], []), w))));
assert(isequal(expect_warning(@() roll(NaN, 0.1, [], []), w, 'T is NaN'), [x'; 0; 0]));
assert(isequal(expect_warning(@() roll(0, 0.1, [], []), ''), [x'; 0; 0]));

% Small steps approach the smooth motion: halving dt halves the error.
y1 = roll(0.2, 0.002, [], []); y2 = roll(0.2, 0.001, [], []); y4 = roll(0.2, 0.0005, [], []);
assert(abs(norm(y1 - y2) / norm(y2 - y4) - 2) < 0.1);

% Forwards then backwards comes back close to the start.
y = roll(0.1, 0.0001, [], []);
back = chain2_rollout(y(1:4), tau, -0.1, m, l, I, g, d, -0.0001, [], []);
assert(max(abs(back(1:4) - x')) < 1e-3);

% Limits: on with a row of limits and a column of gains, in any shape.
off = roll(0.3, 0.01, [], []);
on = roll(0.3, 0.01, L, K);
assert(~isequal(on, off));
assert(isequal(roll(0.3, 0.01, L', K), on) && isequal(roll(0.3, 0.01, reshape(L, 2, 2), K'), on));
assert(isequal(roll(0.3, 0.01, zeros(0, 4), K), off));
assert(isequal(roll(0.3, 0.01, L, zeros(4, 0)), off));
assert(isequal(roll(0.3, 0.01, [], K), off) && isequal(roll(0.3, 0.01, L, []), off));
% Bands wide enough never to be left change nothing.
assert(isequal(roll(0.3, 0.01, [10 5 10 5], K), off));

% Bad calls raise identified errors.
f = @(varargin) chain2_rollout(varargin{:});
expect_error(@() f(x, tau, 1, m, l, I, g, d, 1, L), 'chain2_rollout:nrhs', 'got 10');
expect_error(@() f(x, tau, 1, m, l, I, g, d, 1, L, K, 'extra'), 'chain2_rollout:nrhs', 'at most 11');
% An empty limits or gains input with a dimension beyond 2^31 follows the
% rule of any other: no rows of limits or no columns of gains turn them off.
assert(isequal(roll(0.3, 0.01, zeros(0, 2^31), K), off) && isequal(roll(0.3, 0.01, L, zeros(2^31, 0)), off));
assert(isequal(roll(0.3, 0.01, zeros(2^31, 0), []), off));
expect_error(@() roll(0.3, 0.01, zeros(2^31, 0), K), 'chain2_rollout:tooFewElements', 'Input 10');
expect_error(@() roll(0.3, 0.01, L, zeros(0, 2^31)), 'chain2_rollout:tooFewElements', 'Input 11');
expect_error(@() roll(0.3, 0.01, zeros(4, 0), K), 'chain2_rollout:tooFewElements', 'Input 10');
expect_error(@() roll(0.3, 0.01, L, zeros(0, 4)), 'chain2_rollout:tooFewElements', 'Input 11');
expect_error(@() roll(0.3, 0.01, [1 2], K), 'chain2_rollout:tooFewElements', 'limits');
expect_error(@() roll(0.3, 0.01, 'abcd', K), 'chain2_rollout:notDouble', 'limits');
expect_error(@() roll([], 0.01, L, K), 'chain2_rollout:tooFewElements', 'T');
expect_error(@() roll(0.3, single(0.01), L, K), 'chain2_rollout:notDouble', 'dt');
expect_error(@() f(x(1:3), tau, 1, m, l, I, g, d, 1, [], []), 'chain2_rollout:tooFewElements', 'state');
expect_nlhs_error(@() roll(0.3, 0.01, [], []), 2, 'chain2_rollout:nlhs');
assert(isequal(roll(0.3, 0.01, L, K), on));
