function varargout = chain4_rollout_many(varargin)
%CHAIN4_ROLLOUT_MANY  Roll many planar four-link chains forward in one call.
%   out = CHAIN4_ROLLOUT_MANY(states, torques, T, masses, lengths, inertias, g, damping, dt)
%   integrates N independent four-link pendulum chains (the samples) by
%   round(T/dt) explicit Euler sub-steps of length dt, each under its own
%   constant joint torques, and returns one column:
%     T not within 0.001 of 1 (state mode): 12*N values, per sample the
%       final state q1, qd1, ..., q4, qd4 and then the passive torques -h
%       (gravity, velocity-product and damping torques, negated) evaluated
%       at the start of the last sub-step;
%     T within 0.001 of 1 (acceleration mode): 4*N values, per sample the
%       joint accelerations of the last sub-step.
%   With no sub-step (round(T/dt) <= 0, NaN or out of range) the state comes
%   back unchanged and the torques or accelerations are NaN.
%
%   states    8 x N: one column q1, qd1, q2, qd2, q3, qd3, q4, qd4 per
%             sample; N is the number of columns
%   torques   4 x N: tau1..tau4 per sample
%   T         duration;  dt  sub-step length (both negative: backwards)
%   masses, lengths, inertias, g, damping   as for CHAIN4_DYNAMICS_TERMS,
%             shared by all samples
%
%   Every input must be a real, full double array holding at least the
%   values listed; at most 178956970 samples per call.
%
%   Example:
%     x = [0.3 1 0.2 2 0.1 3 -0.4 4]';
%     out = chain4_rollout_many([x x], [1 -1 0.5 0; 0 0 0 0]', 0.02, ...
%                               [4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4], 0.01);
%     final = reshape(out, 12, [])
%
%   See also CHAIN4_DYNAMICS_TERMS.

%   This file holds the help text; the function itself is the compiled
%   module chain4_rollout_many.mexa64 (MATLAB) or .mex (Octave) beside it,
%   which takes precedence over this file.
error('chain4_rollout_many:notBuilt', ...
      'The compiled module chain4_rollout_many is not on the path; run build_chain_modules.');
end
