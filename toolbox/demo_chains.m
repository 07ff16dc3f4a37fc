%DEMO_CHAINS  A short tour of the pendulum-chain modules.
%   Run with the compiled modules on the path.

fprintf('--- chain4_dynamics_terms: four-link chain, worked example ---\n');
masses = [4 3 2 1]; lengths = [2 2 2 2]; inertias = [1 2 3 4]; g = 10; damping = [1 2 3 4];
state = [0.3 1 0.2 2 0.1 3 -0.4 4];
[M, h] = chain4_dynamics_terms(state, masses, lengths, inertias, g, damping);
disp('M ='); disp(M);
disp('h ='); disp(h);

fprintf('--- attractor_rollout: movement primitive, two dimensions ---\n');
% From the start to the goal in 1 s: 101 time points, 10 ms apart; a
% forcing bump in the first dimension during the first half.
dt = 0.01; K = 101; t = (0:K-2) * dt;
y0 = [0; 1]; yd0 = [0; 0]; goal = [1; -0.5]; gd = [0; 0];
F = [exp(-((t - 0.25) / 0.1) .^ 2) .* (t < 0.5); zeros(1, K - 1)];
[Y, Yd] = attractor_rollout(y0, yd0, goal, gd, 25, 6.25, F, [50; 0], 1, dt, K);
fprintf('time 0, 0.25, 0.5, 1 s:\n');
disp('positions ='); disp(Y(:, [1 26 51 101]));
disp('velocities ='); disp(Yd(:, [1 26 51 101]));
