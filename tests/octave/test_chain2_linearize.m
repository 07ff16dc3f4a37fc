% chain2_linearize loaded and called by Octave.
m = [1 1]; l = [1 1]; I = [0.1 0.1]; g = 9.81; d = [0.1 0.1];

% Hanging rest is an exact equilibrium; outputs have their shapes.
[qdd, A, B] = chain2_linearize([-pi 0 0 0], [0 0], m, l, I, g, d);
assert(isequal(qdd, [0; 0]) && isequal(size(A), [2 4]) && isequal(size(B), [2 2]));

% Torque derivatives approximate the inverse mass matrix, whatever the torques.
x = [0.5 -0.7 0.1 1];
[~, ~, B] = chain2_linearize(x, [0.3 -0.2], m, l, I, g, d);
r = 0.5; c2 = cos(0.1);
M = [0.2 + r^2 + (1 + r^2 + 2*r*c2), 0.1 + r^2 + r*c2; 0.1 + r^2 + r*c2, 0.1 + r^2];
assert(max(abs(B(:) - reshape(inv(M), [], 1))) < 1e-8);
[~, ~, B2] = chain2_linearize(x, [30 -20], m, l, I, g, d);
assert(max(abs(B2(:) - B(:))) < 1e-8);

% Derivatives agree with a finite difference of output 1.
[qdd, A] = chain2_linearize(x, [0.3 -0.2], m, l, I, g, d);
dq2 = (chain2_linearize(x + [0 0 1e-6 0], [0.3 -0.2], m, l, I, g, d) - qdd) / 1e-6;
assert(max(abs(dq2 - A(:, 3))) < 1e-4);

% Singular mass matrix: (-Inf, Inf); only the q2 column is finite.
[qdd, A, B] = chain2_linearize([0.3 0.1 0 -0.1], [1 2], [0 1], l, [0 0], g, d);
assert(isequal(qdd, [-Inf; Inf]));
assert(all(isfinite(A(:, 3))) && all(isnan(A(:, [1 2 4])(:))) && all(isnan(B(:))));

% Shapes are free; inputs are left alone.
state = x'; [q1, A1, B1] = chain2_linearize(state, [0.3; -0.2], m', l', I', [g NaN], d');
[q2, A2, B2] = chain2_linearize(x, [0.3 -0.2], m, l, I, g, d);
assert(isequal(q1, q2) && isequal(A1, A2) && isequal(B1, B2) && isequal(state, x'));

% Bad calls raise identified errors.
f = @(varargin) chain2_linearize(varargin{:});
expect_error(@() f(x, [0 0], m, l, I, g), 'chain2_linearize:nrhs', 'got 6');
expect_error(@() f(x, [0 0], m, l, I, g, d, 1), 'chain2_linearize:nrhs', 'at most 7');
expect_error(@() f(x(1:3), [0 0], m, l, I, g, d), 'chain2_linearize:tooFewElements', 'state');
expect_error(@() f(x, 0, m, l, I, g, d), 'chain2_linearize:tooFewElements', 'torques');
expect_error(@() f(x, [0 0], single(m), l, I, g, d), 'chain2_linearize:notDouble', 'masses');
expect_error(@() f(x, [0 0], m, l + 1i, I, g, d), 'chain2_linearize:complex', 'lengths');
expect_error(@() f(x, [0 0], m, l, I, [], d), 'chain2_linearize:tooFewElements', 'g');
expect_nlhs_error(@() chain2_linearize(x, [0 0], m, l, I, g, d), 4, 'chain2_linearize:nlhs');
assert(isequal(chain2_linearize(x, [0.3 -0.2], m, l, I, g, d), q2));
