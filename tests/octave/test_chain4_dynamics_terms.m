% chain4_dynamics_terms loaded and called by Octave.
m = [4 3 2 1]; l = [2 2 2 2]; I = [1 2 3 4]; g = 10; d = [1 2 3 4];

% Straight chain: exact integers; hanging with rates: damping only.
[M, h] = chain4_dynamics_terms([-pi 1 0 2 0 3 0 4], m, l, I, g, d);
assert(isequal(M, [140 83 38 11; 83 55 28 9; 38 28 18 7; 11 9 7 5]));
assert(isequal(h, [1; 4; 9; 16]));

% General state, to three digits; exact symmetry.
x = [0.3 1 0.2 2 0.1 3 -0.4 4];
[M, h] = chain4_dynamics_terms(x, m, l, I, g, d);
assert(isequal(size(M), [4 4]) && isequal(size(h), [4 1]));
assert(isequal(M, M.'));
assert(abs(M(1,1) - 138) < 0.5 && abs(M(2,4) - 8.75) < 0.005 && M(4,4) == 5);
assert(max(abs(h - [-124; 24.1; 38.3; -19.5]) ./ [1; 0.1; 0.1; 0.1]) < 0.5);

% Rest states: hanging exactly zero, upright tiny but not zero.
[~, h] = chain4_dynamics_terms([-pi 0 0 0 0 0 0 0], m, l, I, g, d);
assert(all(h == 0));
[~, h] = chain4_dynamics_terms(zeros(8, 1), m, l, I, g, d);
assert(all(h ~= 0) && all(abs(h) < 1e-13));

% Shapes are free, extra elements ignored, M alone with one output.
[M2, h2] = chain4_dynamics_terms(reshape(x, 2, 4), [m'; NaN(4, 1)], l', I, [g NaN], d);
[Mref, href] = chain4_dynamics_terms(x, m, l, I, g, d);
assert(isequal(M2, Mref) && isequal(h2, href));
M1 = chain4_dynamics_terms([x' x'], m, l, I, g, d);
assert(isequal(M1, Mref));

% Masses and lengths are positional.
assert(~isequal(chain4_dynamics_terms(x, l + 1, m, I, g, d), chain4_dynamics_terms(x, m, l + 1, I, g, d)));

% Bad calls raise identified errors; the session carries on.
f = @(varargin) chain4_dynamics_terms(varargin{:});
expect_error(@() f(x, m, l, I, g), 'chain4_dynamics_terms:nrhs', 'got 5');
expect_error(@() f(x, m, l, I, g, d, 1), 'chain4_dynamics_terms:nrhs', 'at most 6');
expect_error(@() f('abcdefgh', m, l, I, g, d), 'chain4_dynamics_terms:notDouble', 'state');
expect_error(@() f(x, int8(m), l, I, g, d), 'chain4_dynamics_terms:notDouble', 'masses');
expect_error(@() f(x, m, l, single(I), g, d), 'chain4_dynamics_terms:notDouble', 'inertias');
expect_error(@() f(x, m, l + 1i, I, g, d), 'chain4_dynamics_terms:complex', 'lengths');
expect_error(@() f(x, m, l, I, sparse(g), d), 'chain4_dynamics_terms:sparse', 'g');
expect_error(@() f(x(1:7), m, l, I, g, d), 'chain4_dynamics_terms:tooFewElements', 'state');
expect_error(@() f(x, m, l, I, [], d), 'chain4_dynamics_terms:tooFewElements', 'g');
expect_error(@() f(x, m, l, I, g, d(1:3)), 'chain4_dynamics_terms:tooFewElements', 'damping');
expect_error(@() f(x, {1, 2, 3, 4}, l, I, g, d), 'chain4_dynamics_terms:notDouble', 'cell');
expect_nlhs_error(@() chain4_dynamics_terms(x, m, l, I, g, d), 3, 'chain4_dynamics_terms:nlhs');
[M, h] = chain4_dynamics_terms(x, m, l, I, g, d);
assert(isequal(M, Mref) && isequal(h, href));
