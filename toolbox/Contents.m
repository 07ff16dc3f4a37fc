% Pendulum-chain MEX modules
% Version 0.1.0 (R2017b and later; GNU Octave 7.3, 9.4 and 11.3) 18-Dec-2026
%
% Four-link chain (compiled modules)
%   chain4_dynamics_terms   - Mass matrix and bias vector of a planar four-link chain.
%   chain4_rollout_many     - Roll many planar four-link chains forward in one call.
%   chain4_rollout_parallel - chain4_rollout_many spread over threads or machines.
%   chain4_rollout_threads  - chain4_rollout_many's batch on several threads of one call.
%   chain4_rollout_sequence - Roll many four-link chains through a sequence of torques.
%   chain4_linearize        - Four-link accelerations and their derivatives, for many samples.
%
% Two-link chain (compiled modules)
%   chain2_linearize        - Accelerations of a planar two-link chain and their derivatives.
%   chain2_rollout          - Roll a planar two-link chain forward, with soft joint limits.
%
% Movement primitives (compiled module)
%   attractor_rollout       - Roll out the transformation system of a movement primitive.
%
% Plotting and demos
%   chain_positions         - Joint positions of planar chain states, for plotting.
%   draw_chain_pictures     - Draw the pictures of the README into PNG files.
%   demo_chains             - A short tour of the modules.
%
% Overview
%   pendulum_chain          - What there is, the shared conventions and units.
%
% In a source tree, build_chain_modules (the tree's toolbox folder; not part
% of the Octave package) compiles the modules from MATLAB or Octave.
%
% Copyright (c) 2026, The pendulum-chain MEX authors.  BSD-3-Clause licence
% (the file COPYING).
