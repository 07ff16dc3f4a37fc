%DEMO_CHAINS  A short tour of the pendulum-chain modules.
%   Run with the compiled modules on the path.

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
out = reshape(out, 12, []);
disp('final states (one column per sample: q1 qd1 ... q4 qd4) =');
disp(out(1:8, :));
disp('passive torques of the last sub-step =');
disp(out(9:12, :));
