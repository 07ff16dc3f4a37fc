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
%   values listed; shapes are free and further elements are ignored.
%   Exactly 7 inputs: fewer or more raise chain2_linearize:nrhs.  The
%   inputs are never modified.  Each column steps its component up by 1e-05,
%   down by 2e-05 and up by 1e-05 again, rounding at each step, and the
%   later columns start from the value that leaves; this order is part of
%   the result, which is reproducible to the bit.  B approximates the
%   inverse of the mass matrix.  A singular mass matrix gives Inf or NaN.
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

%!shared p
%! p = {[1 1], [1 1], [0.1 0.1], 9.81, [0.1 0.1]};
%!test
%! % Hanging rest is an exact equilibrium; the outputs have their shapes.
%! [qdd, A, B] = chain2_linearize([-pi 0 0 0], [0 0], p{:});
%! assert(isequal(qdd, [0; 0]) && isequal(size(A), [2 4]) && isequal(size(B), [2 2]));
%!test
%! % The torque derivatives approximate the inverse mass matrix.
%! [~, ~, B] = chain2_linearize([0.5 -0.7 0.1 1], [0.3 -0.2], p{:});
%! r = 0.5; c2 = cos(0.1);
%! M = [0.2 + r^2 + (1 + r^2 + 2*r*c2), 0.1 + r^2 + r*c2; 0.1 + r^2 + r*c2, 0.1 + r^2];
%! assert(B, inv(M), 1e-8);
%!error id=chain2_linearize:nrhs chain2_linearize([0 0 0 0], [0 0], p{1:4})
%!error id=chain2_linearize:tooFewElements chain2_linearize([0 0 0], [0 0], p{:})
%!error id=chain2_linearize:complex chain2_linearize([0 0 0 0], [0 1i], p{:})
%!demo
%! % The first joint's acceleration along q1 and its linearization at q1 = 0.5.
%! p = {[1 1], [1 1], [0.1 0.1], 9.81, [0.1 0.1]};
%! q1 = linspace(-0.5, 1.5, 81); a = zeros(size(q1));
%! for k = 1:numel(q1), a(k) = chain2_linearize([q1(k) 0 0.1 0], [0 0], p{:})(1); end
%! [a0, A] = chain2_linearize([0.5 0 0.1 0], [0 0], p{:});
%! figure; plot(q1, a, 'b-', q1, a0(1) + A(1, 1) * (q1 - 0.5), 'r--', 0.5, a0(1), 'ko', 'linewidth', 1.5);
%! legend('qdd_1', 'linearization at q_1 = 0.5 rad', 'the point itself', 'location', 'northwest'); grid on;
%! xlabel('q_1 (rad), with q_2 = 0.1 rad, at rest'); ylabel('qdd_1 (rad/s^2)');
%! title('chain2_linearize: qdd1 and its derivative along q1', 'interpreter', 'none');
