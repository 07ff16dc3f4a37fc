function pendulum_chain()
%PENDULUM_CHAIN  Pendulum-chain MEX modules: what there is and where to start.
%   Compiled kernels for planar pendulum chains driven by joint torques and
%   for movement primitives.  Type "help NAME" for any function below.
%
%   Four-link chain (compiled modules)
%     chain4_dynamics_terms   - Mass matrix and bias vector of a planar four-link chain.
%     chain4_rollout_many     - Roll many planar four-link chains forward in one call.
%     chain4_rollout_parallel - chain4_rollout_many spread over threads or machines.
%     chain4_rollout_threads  - chain4_rollout_many's batch on several threads of one call.
%     chain4_rollout_sequence - Roll many four-link chains through a sequence of torques.
%     chain4_linearize        - Four-link accelerations and their derivatives, for many samples.
%
%   Two-link chain (compiled modules)
%     chain2_linearize        - Accelerations of a planar two-link chain and their derivatives.
%     chain2_rollout          - Roll a planar two-link chain forward, with soft joint limits.
%
%   Movement primitives (compiled module)
%     attractor_rollout       - Roll out the transformation system of a movement primitive.
%
%   Plotting and demos
%     chain_positions         - Joint positions of planar chain states, for plotting.
%     draw_chain_pictures     - Draw the pictures of the README into PNG files.
%     demo_chains             - A short tour of the modules.
%
%   Conventions shared by the chain modules.  A state is one column
%   q1, qd1, q2, qd2, ... (angles in rad, rates in rad/s), interleaved per
%   joint.  The first link's absolute angle is theta1 = pi + q1, measured
%   counter-clockwise from the direction gravity pulls: q1 = 0 is the
%   upright first link, q1 = -pi the hanging one.  The angle of joint k > 1
%   is relative to link k-1.  No angle is ever wrapped into (-pi, pi].  The
%   physical parameters come as masses, lengths, inertias (about each link's
%   centre of mass, which lies at half its length), gravity and viscous
%   joint damping; the models hold no unit constant, so SI inputs (kg, m,
%   kg m^2, m/s^2, N m s/rad) give SI outputs (rad/s^2, N m).
%
%   Each module has its own checks and a demo: "test NAME", "demo NAME".
%   In a source tree, build_chain_modules (the tree's toolbox folder; not
%   part of the Octave package) compiles the modules from MATLAB or Octave.

%   Calling PENDULUM_CHAIN prints this text.
help('pendulum_chain');
end
