function demo_chains()
%DEMO_CHAINS  A short tour of the pendulum-chain modules.
%   DEMO_CHAINS calls every module on a small example and prints what comes
%   back: the four-link mass matrix and bias vector, a batch rollout of
%   three four-link chains and their accelerations in one call (T = dt = 1),
%   the two-link accelerations with their derivatives, a two-link rollout
%   with and without joint limits, a two-dimensional movement primitive,
%   and a batch on 4 workers against one call.  It needs the compiled modules and this folder on the path;
%   its variables stay inside it.
%
%   See also PENDULUM_CHAIN, DRAW_CHAIN_PICTURES.

fprintf('--- chain4_dynamics_terms: four-link chain, worked example ---\n');
masses = [4 3 2 1]; lengths = [2 2 2 2]; inertias = [1 2 3 4]; g = 10; damping = [1 2 3 4];
state = [0.3 1 0.2 2 0.1 3 -0.4 4];
[M, h] = chain4_dynamics_terms(state, masses, lengths, inertias, g, damping);
disp('M ='); disp(M);
disp('h ='); disp(h);

fprintf('--- chain4_rollout_many: three samples, 2 s in 2000 sub-steps ---\n');
states = [state', [-pi 0 0 0 0 0 0 0]', [0 0 0.1 0 0 0 0 0]'];
torques = [1 -1 0.5 0; 0 0 0 0; 0 0 0 0]';
out = chain4_rollout_many(states, torques, 2, masses, lengths, inertias, g, damping, 0.001);
% 12 values per sample, since T = 2 is not within 0.001 of 1 (that would
% give the 4 last accelerations per sample): reshape by the sample count.
out = reshape(out, [], size(states, 2));
disp('final states (one column per sample: q1 qd1 ... q4 qd4) =');
disp(out(1:8, :));
disp('passive torques of the last sub-step =');
disp(out(9:12, :));
% T = dt = 1: one sub-step in acceleration mode, the forward dynamics of
% every sample at its own state in one call.
qdd = reshape(chain4_rollout_many(states, torques, 1, masses, lengths, inertias, g, damping, 1), 4, []);
[M, h] = chain4_dynamics_terms(states(:, 1), masses, lengths, inertias, g, damping);
fprintf('T = dt = 1 gives M \\ (tau - h) at each start state (sample 1 against chain4_dynamics_terms: %.1g relative)\n', ...
        max(abs(qdd(:, 1) - M \ (torques(:, 1) - h)) ./ abs(qdd(:, 1))));

fprintf('\n--- chain2_linearize: two-link chain, accelerations and derivatives ---\n');
masses2 = [1 1]; lengths2 = [1 1]; inertias2 = [0.1 0.1]; damping2 = [0.1 0.1];
[qdd, A, B] = chain2_linearize([0 0 0.1 0], [0 0], masses2, lengths2, inertias2, 9.81, damping2);
disp('qdd ='); disp(qdd);
disp('A = d qdd / d (q1, qd1, q2, qd2) ='); disp(A);
disp('B = d qdd / d (tau1, tau2), close to inv(M) ='); disp(B);

fprintf('\n--- chain2_rollout: 0.3 s in 30 Euler sub-steps, joint limits off and on ---\n');
x0 = [-2.9 0.6 0.35 -0.4]; tau = [0.7 -0.3];
args = {[2.1 0.9], [0.7 1.3], [0.05 0.03], 9.81, [0.2 0.15], 0.01};
free = chain2_rollout(x0, tau, 0.3, args{:}, [], []);
limited = chain2_rollout(x0, tau, 0.3, args{:}, [0.3 0.2 0.4 -0.1], [30 0.7 20 0.4]);
disp('      free   limited  (q1, qd1, q2, qd2, 0, 0)'); disp([free limited]);
qdd1 = chain2_rollout(x0, tau, 1, args{1:5}, 1, [], []);
fprintf('T = dt = 1 gives the accelerations, as chain2_linearize: %d\n', ...
        isequal(qdd1, chain2_linearize(x0, tau, args{1:5})));
fprintf('\n--- attractor_rollout: movement primitive, two dimensions ---\n');
% From the start to the goal in 1 s: 101 time points, 10 ms apart; a
% forcing bump in the first dimension during the first half.
dt = 0.01; K = 101; t = (0:K-2) * dt;
y0 = [0; 1]; yd0 = [0; 0]; goal = [1; -0.5]; gd = [0; 0];
F = [exp(-((t - 0.25) / 0.1) .^ 2) .* (t < 0.5); zeros(1, K - 1)];
[Y, Yd] = attractor_rollout(y0, yd0, goal, gd, 25, 6.25, F, [50; 0], 1, dt, K);
fprintf('time 0, 0.25, 0.5, 1 s:\n');
disp('positions ='); disp(Y(:, [1 26 51 101]));
disp('velocities ='); disp(Yd(:, [1 26 51 101]));

fprintf('\n--- chain4_rollout_parallel: 20000 samples on 4 threads, same bits as one call ---\n');
X = repmat(state', 1, 20000) + 0.01 * randn(8, 20000); U = randn(4, 20000);
one = chain4_rollout_many(X, U, 0.1, masses, lengths, inertias, g, damping, 0.001);
par = chain4_rollout_parallel(X, U, 0.1, masses, lengths, inertias, g, damping, 0.001, 4);
fprintf('identical to one call: %d\n', isequal(par, one));
end
