function calls = valid_calls()
%VALID_CALLS  Valid calls of every module, for the Octave side of the tests
%   and benchmarks: a struct array with fields name, nargout (every output
%   the module returns), args (a cell of its inputs) and what (the call in
%   a few words).  Each module's first call is its smallest, the one the
%   per-call benchmark times.  The C++ side reads
%   tests/harness/module_table.h; the module_tables test holds both to the
%   modules the build makes.
m4 = [4 3 2 1]; l4 = [2 2 2 2]; I4 = [1 2 3 4]; d4 = [1 2 3 4];
x4 = [0.3 1 0.2 2 0.1 3 -0.4 4];
X4 = [x4', [-2.1 -0.5 1.2 0.7 -0.6 0 2.5 -1.5]', zeros(8, 1)];
U4 = [1 -1 0.5 0; 0 3 -2 1; 5 0 0 -5]';
x2 = [-2.9 0.6 0.35 -0.4]; tau2 = [0.7 -0.3]; m2 = [2.1 0.9]; l2 = [0.7 1.3];
I2 = [0.05 0.03]; d2 = [0.2 0.15];
L = [0.3 0.2 0.4 -0.1]; G = [30 0.7 20 0.4];
F = [exp(-((0:9) / 3 - 1) .^ 2); sin(0:9)];
c = {
  'chain4_dynamics_terms', 2, {x4', m4, l4, I4, 10, d4}, 'one state, [M, h]'
  'chain4_dynamics_terms', 2, {x4, m4, l4, I4, 10, d4}, 'one state as a row'
  'chain4_rollout_many', 1, {x4', [1 -1 0.5 0]', 0.001, m4, l4, I4, 10, d4, 0.001}, 'N = 1, nsteps = 1'
  'chain4_rollout_many', 1, {[x4' -x4'], [1 0; -1 2; 0.5 0; 0 -1], 0.05, m4, l4, I4, 10, d4, 0.001}, 'N = 2, nsteps = 50'
  'chain4_rollout_many', 1, {X4, U4, 0.5, m4, l4, I4, 10, d4, 0.001}, 'N = 3, nsteps = 500'
  'chain4_rollout_many', 1, {X4, U4, 1, m4, l4, I4, 10, d4, 0.01}, 'N = 3, acceleration mode'
  'chain2_linearize', 3, {x2, tau2, m2, l2, I2, 9.81, d2}, '[qdd, A, B]'
  'chain2_rollout', 1, {x2, tau2, 0.1, m2, l2, I2, 9.81, d2, 0.01, L, G}, '10 sub-steps, limits on'
  'chain2_rollout', 1, {x2, tau2, 0.3, m2, l2, I2, 9.81, d2, 0.01, L, G}, '30 sub-steps, limits on'
  'chain2_rollout', 1, {x2, tau2, 0.3, m2, l2, I2, 9.81, d2, 0.01, [], []}, '30 sub-steps, limits off'
  'attractor_rollout', 3, {0, 0, 1, 0, 25, 6.25, 100 * (1:10), 1, 1, 0.01, 10}, 'D = 1, K = 10, [Y, Yd, Z]'
  'attractor_rollout', 3, {[0; 1], [0; 0], [1; -0.5], [0; 0.1], 25, 6.25, [1.5 -2 3; 0 1 -1], [50; 0], 1, 0.01, 6}, 'D = 2, K = 6'
  'attractor_rollout', 3, {[0; 1], [0; 0], [1; -0.5], [0; 0], 25, 6.25, F, [50; 2], 1, 0.01, 12}, 'D = 2, K = 12'
  'chain4_rollout_threads', 1, {X4, U4, 0.5, m4, l4, I4, 10, d4, 0.001, 2}, 'N = 3, nsteps = 500, 2 threads'
  'chain4_rollout_threads', 2, {repmat(X4, 1, 6), repmat(U4, 1, 6), 0.5, m4, l4, I4, 10, d4, 0.001}, 'N = 18, the CPUs this process may use'
  'chain4_rollout_sequence', 2, {X4, repmat(reshape(U4, 4, 1, 3), 1, 5, 1), 0.01, m4, l4, I4, 10, d4, 0.001, 1}, 'N = 3, H = 5 x 10 sub-steps, 1 thread'
  'chain4_rollout_sequence', 2, {repmat(X4, 1, 6), repmat(reshape(U4, 4, 1, 3), 1, 20, 6), 0.05, m4, l4, I4, 10, d4, 0.001}, 'N = 18, H = 20 x 50 sub-steps, the CPUs this process may use'
  'chain4_linearize', 3, {X4, U4, m4, l4, I4, 10, d4, 1}, 'N = 3, [qdd, A, B], 1 thread'
  'chain4_linearize', 3, {repmat(X4, 1, 6), repmat(U4, 1, 6), m4, l4, I4, 10, d4}, 'N = 18, the CPUs this process may use'
};
calls = struct('name', c(:, 1), 'nargout', c(:, 2), 'args', c(:, 3), 'what', c(:, 4));
end
