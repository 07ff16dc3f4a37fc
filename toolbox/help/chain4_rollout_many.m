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
%   No sub-step runs when round(T/dt) is 0 or below, or T/dt is NaN,
%   infinite or beyond 2^31 - 1 (dt = 0 or NaN, dt of the other sign than
%   T, T = Inf, ...).  Then, in state mode, each sample's start state comes
%   back as it goes through theta1 = pi + q1 and q1 = theta1 - pi, which is
%   not always the input's bits (q1 = 0.3 returns as 0.3 - 3*eps(0.3), hex
%   3fd3333333333330), and its passive torques are NaN; in acceleration
%   mode every value is NaN.  Unless T = 0 the call then warns
%   chain4_rollout_many:noSubsteps, saying why.
%
%   states    8 x N: one column q1, qd1, q2, qd2, q3, qd3, q4, qd4 per
%             sample; N is the number of columns
%   torques   4 x N: tau1..tau4 per sample
%   T         duration;  dt  sub-step length (both negative: backwards)
%   masses, lengths, inertias, g, damping   as for CHAIN4_DYNAMICS_TERMS,
%             shared by all samples
%
%   Every input must be a real, full double array holding at least the
%   values listed; at most 178956970 samples per call.  Exactly 9 inputs:
%   fewer or more raise chain4_rollout_many:nrhs.
%
%   A 1 s rollout (T = 1) therefore gives accelerations: reshape by the
%   sample count, reshape(out, [], N), which is 12 x N or 4 x N, never
%   reshape(out, 12, []).  The samples are read 8 state values and 4
%   torque values at a time in memory order, whatever the rows: states
%   without 8 rows or torques without 4 rows are read so all the same and
%   raise the warnings chain4_rollout_many:stateRows and
%   chain4_rollout_many:torqueRows (a transposed N x 8 batch would be read
%   as 8 samples of interleaved values).  To roll on from a state-mode
%   result S = reshape(out, [], N), pass its states S(1:8, :): S itself
%   would be read with its passive torques as state values.
%   CHAIN_POSITIONS takes S as it is (it uses rows 1 to 8).
%
%   T = 1 with dt = 1 is one sub-step in acceleration mode: the forward
%   dynamics M \ (tau - h) of every sample at its own state, in one call.
%   Angles come back as integrated, never wrapped into (-pi, pi]; compare
%   results with isequaln, since a sample may end in NaN.
%
%   Example:
%     x = [0.3 1 0.2 2 0.1 3 -0.4 4]'; N = 2;
%     out = chain4_rollout_many([x x], [1 -1 0.5 0; 0 0 0 0]', 0.02, ...
%                               [4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4], 0.01);
%     final = reshape(out, [], N)     % 12 x 2: T = 0.02 is state mode
%
%   See also CHAIN4_DYNAMICS_TERMS, CHAIN_POSITIONS.

%   This file holds the help text; the function itself is the compiled
%   module chain4_rollout_many.mexa64 (MATLAB) or .mex (Octave) beside it,
%   which takes precedence over this file.
error('chain4_rollout_many:notBuilt', ...
      'The compiled module chain4_rollout_many is not on the path; run build_chain_modules.');
end

%!shared x, p
%! x = [0.3 1 0.2 2 0.1 3 -0.4 4]';
%! p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%!test
%! % Acceleration mode exactly when T is within 0.001 of 1: 4 values per
%! % sample there, 12 elsewhere.  Reshape with the sample count.
%! X = [x, zeros(8, 1), x]; U = [1 -1 0.5 0; 0 0 0 0; 5 0 0 -5]';
%! for c = [0.9989 0.9991 1 1.0009 1.0011 2; 12 4 4 4 12 12]
%!   out = chain4_rollout_many(X, U, c(1), p{:}, 0.5);
%!   assert(size(reshape(out, [], 3)), [c(2) 3]);
%! end
%!test
%! % Two sub-steps of 1 s: the worked example to three digits, and the
%! % passive torques are -h at the start state of the last sub-step.
%! s = chain4_rollout_many(x, [1 -1 0.5 0]', 2, p{:}, 2);
%! assert(s(1:8), [2.3; 25.2; 4.2; -36.1; 6.1; -6.37; 7.6; 39.5], -0.0051);
%! [~, h] = chain4_dynamics_terms(x, p{:});
%! assert(isequal(s(9:12), -h));
%!test
%! % A batch is its samples side by side, bit for bit.
%! X = [x, [-2.1 -0.5 1.2 0.7 -0.6 0 2.5 -1.5]']; U = [1 -1 0.5 0; 0 3 -2 1]';
%! both = reshape(chain4_rollout_many(X, U, 0.2, p{:}, 0.01), 12, 2);
%! assert(isequal(both(:, 2), chain4_rollout_many(X(:, 2), U(:, 2), 0.2, p{:}, 0.01)));
%!error id=chain4_rollout_many:nrhs chain4_rollout_many(x, x, 1, p{:})
%!error id=chain4_rollout_many:nrhs chain4_rollout_many(x, [1 2 3 4]', 1, p{:}, 1, 8)
%!warning id=chain4_rollout_many:noSubsteps chain4_rollout_many(x, [1 2 3 4]', 1, p{:}, 0);
%!error id=chain4_rollout_many:tooFewElements chain4_rollout_many([x x], [1 2 3 4]', 1, p{:}, 1)
%!error id=chain4_rollout_many:notDouble chain4_rollout_many(single(x), [1 2 3 4]', 1, p{:}, 1)
%!error id=chain4_rollout_many:complex chain4_rollout_many(x, [1 2 3 4]', 1i, p{:}, 1)
%!demo
%! % Eight four-link chains from one start state, 2 s under random torques:
%! % the start (thick, black) and the final states (one colour per sample).
%! l = [1 1 1 1]; x0 = [-pi + 0.4; 0; 0.3; 0; 0.2; 0; 0.1; 0]; N = 8;
%! U = 40 * (rand(4, N) - 0.5);
%! out = chain4_rollout_many(repmat(x0, 1, N), U, 2, [4 3 2 1], l, 0.3 * l, 9.81, 0.5 * l, 0.001);
%! final = reshape(out, [], N);            % T = 2 is state mode: 12 x N
%! [xs, ys] = chain_positions(x0, l); [xf, yf] = chain_positions(final, l);
%! figure; plot(xf, yf, '-o', 'linewidth', 1.5); hold on;
%! plot(xs, ys, 'k-o', 'linewidth', 4);
%! text(xs(end), ys(end) - 0.4, 'start', 'horizontalalignment', 'center');
%! axis equal; grid on;
%! axis([min([xf(:); xs(:)]) - 0.5, max([xf(:); xs(:)]) + 0.5, min([yf(:); ys(:)]) - 0.6, max([yf(:); 0]) + 0.5]);
%! xlabel('x (m)'); ylabel('y (m), gravity towards -y');
%! title('chain4_rollout_many: start (black), 8 samples after 2 s', 'interpreter', 'none');
