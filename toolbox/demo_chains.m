%DEMO_CHAINS  A short tour of the pendulum-chain modules.
%   Run with the compiled modules on the path.

fprintf('--- chain4_dynamics_terms: four-link chain, worked example ---\n');
masses = [4 3 2 1]; lengths = [2 2 2 2]; inertias = [1 2 3 4]; g = 10; damping = [1 2 3 4];
state = [0.3 1 0.2 2 0.1 3 -0.4 4];
[M, h] = chain4_dynamics_terms(state, masses, lengths, inertias, g, damping);
disp('M ='); disp(M);
disp('h ='); disp(h);
