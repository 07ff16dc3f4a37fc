function varargout = chain2_linearize(varargin)
%CHAIN2_LINEARIZE  Accelerations of a planar two-link chain and their derivatives.
%   [qdd, A, B] = CHAIN2_LINEARIZE(state, torques, masses, lengths, inertias, g, damping)
%   returns the joint accelerations qdd (2x1) of a planar two-link pendulum
%   driven by joint torques, and their central-difference derivatives
%   (step 1e-05): A (2x4) with respect to the state q1, qd1, q2, qd2 and
%   B (2x2) with respect to the torques tau1, tau2.  Column k of A or B is
%   the derivative of [qdd1; qdd2] with respect to component k.
%
%   state     4 values q1, qd1, q2, qd2 (rad, rad/s); q1 = 0 is the upright
%             first link, q1 = -pi hanging; q2 is relative to link 1.
%   torques   tau1, tau2
%   masses    m1, m2          lengths   l1, l2 (centre of mass at l/2)
%   inertias  I1, I2 about each link's centre of mass
%   g         gravity (first element only)
%   damping   d1, d2, viscous joint damping (torque d_k*qd_k)
%
%   Every input must be a real, full double array holding at least the
%   values listed; shapes are free and further elements are ignored.  The
%   inputs are never modified.  The perturbed component is stepped up, down
%   and back, rounding at each step, and keeps whatever value that leaves
%   for the later columns (0.1, for example, comes back as the double just
%   below 0.1).  B approximates the inverse of the mass matrix.  A singular
%   mass matrix gives Inf or NaN.
%
%   Example:
%     [qdd, A, B] = chain2_linearize([0 0 0.1 0], [0 0], [1 1], [1 1], ...
%                                    [0.1 0.1], 9.81, [0.1 0.1])
%
%   See also CHAIN2_ROLLOUT.

%   This file holds the help text; the function itself is the compiled
%   module chain2_linearize.mexa64 (MATLAB) or .mex (Octave) beside it,
%   which takes precedence over this file.
error('chain2_linearize:notBuilt', ...
      'The compiled module chain2_linearize is not on the path; run build_chain_modules.');
end
