% chain4_rollout_many loaded and called by Octave.
m = [4 3 2 1]; l = [2 2 2 2]; I = [1 2 3 4]; g = 10; d = [1 2 3 4];
x = [0.3 1 0.2 2 0.1 3 -0.4 4]'; tau = [1 -1 0.5 0]';
f = @(X, U, T, dt) chain4_rollout_many(X, U, T, m, l, I, g, d, dt);
near = @(a, b) all(abs(a(:) - b(:)) <= 0.0051 * abs(b(:)));

% Worked examples: acceleration mode, one and two state-mode sub-steps.
a = f(x, tau, 1, 1);
assert(isequal(size(a), [4 1]) && near(a, [12.1; -19.1; -4.69; 17.8]));
s = f(x, tau, 2, 2);
assert(isequal(size(s), [12 1]));
assert(near(s, [2.3; 25.2; 4.2; -36.1; 6.1; -6.37; 7.6; 39.5; 124; -24.1; -38.3; 19.5]));
[M, h] = chain4_dynamics_terms(x, m, l, I, g, d);
assert(isequal(s(9:12), -h));                    % passive torques at the input state
assert(max(abs(a - M \ (tau - h))) < 1e-12);     % the solve agrees with backslash
s = f(x, tau, 0.02, 0.01);
assert(near(s, [0.321; 1.25; 0.238; 1.62; 0.160; 2.90; -0.318; 4.34; 177; -1.17; -36.7; 14.6]));

% Mode edges and step counts.
assert(numel(f(x, tau, 1.001, 0.5)) == 4 && numel(f(x, tau, 0.999, 0.5)) == 12);
assert(~isequal(f(x, tau, 1, 0.25), a));
assert(isequal(f(x, tau, 2.5, 1), f(x, tau, 3, 1)));
assert(isequal(f(x, tau, 0.95, 0.1), f(x, tau, 0.9, 0.1)));   % 9 sub-steps, not 10

% No sub-step: the state comes back (q1 three ulp low), no torques
% computed; said in a warning unless T = 0.
for c = {{0.3, 1, 'chain4_rollout_many:noSubsteps'}, {0, 0, ''}, ...
         {NaN, 1, 'chain4_rollout_many:noSubsteps'}, {-2, 1, 'chain4_rollout_many:noSubsteps'}}
  s = expect_warning(@() f(x, tau, c{1}{1}, c{1}{2}), c{1}{3});
  assert(s(1) == 0.3 - 3 * eps(0.3) && isequal(s(2:8), x(2:8)) && all(isnan(s(9:12))));
end
assert(all(isnan(expect_warning(@() f(x, tau, 1, 3), 'chain4_rollout_many:noSubsteps', 'every acceleration is NaN'))));

% No samples; a batch is its samples side by side, in any order.
assert(isequal(size(f(zeros(8, 0), zeros(4, 0), 2, 1)), [0 1]));
X = [x, [-2.1 -0.5 1.2 0.7 -0.6 0 2.5 -1.5]', zeros(8, 1)];
U = [tau, [0 3 -2 1]', [5 0 0 -5]'];
all3 = reshape(f(X, U, 0.2, 0.01), 12, 3);
for j = 1:3
  assert(isequal(all3(:, j), f(X(:, j), U(:, j), 0.2, 0.01)));
end
assert(isequal(reshape(f(X(:, [3 1 2]), U(:, [3 1 2]), 0.2, 0.01), 12, 3), all3(:, [3 1 2])));

% Bad calls raise identified errors; the session carries on.
g7 = @(varargin) chain4_rollout_many(varargin{:});
expect_error(@() g7(x, tau, 1, m, l, I, g, d), 'chain4_rollout_many:nrhs', 'got 8');
expect_error(@() g7(x, tau, 1, m, l, I, g, d, 1, 8), 'chain4_rollout_many:nrhs', 'at most 9');
expect_error(@() g7(x(1:7), tau, 1, m, l, I, g, d, 1), 'chain4_rollout_many:tooFewElements', 'states');
expect_error(@() g7(x', tau, 1, m, l, I, g, d, 1), 'chain4_rollout_many:tooFewElements', 'N = 8');
expect_error(@() g7([x x], tau, 1, m, l, I, g, d, 1), 'chain4_rollout_many:tooFewElements', 'torques');
expect_error(@() g7(x, tau, 1, m(1:3), l, I, g, d, 1), 'chain4_rollout_many:tooFewElements', 'masses');
expect_error(@() g7(single(x), tau, 1, m, l, I, g, d, 1), 'chain4_rollout_many:notDouble', 'states');
expect_error(@() g7(x, tau, 1i, m, l, I, g, d, 1), 'chain4_rollout_many:complex', 'T');
expect_error(@() g7(x, tau, 1, m, l, I, g, sparse(d), 1), 'chain4_rollout_many:sparse', 'damping');
expect_error(@() g7(x, tau, 1, m, l, I, g, d, []), 'chain4_rollout_many:tooFewElements', 'dt');
expect_error(@() g7(zeros(0, 178956971), tau, 1, m, l, I, g, d, 1), 'chain4_rollout_many:tooLarge', 'states');
expect_nlhs_error(@() chain4_rollout_many(x, tau, 1, m, l, I, g, d, 1), 2, 'chain4_rollout_many:nlhs');
assert(isequal(f(x, tau, 1, 1), a));
