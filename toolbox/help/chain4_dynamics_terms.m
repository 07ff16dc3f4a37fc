function varargout = chain4_dynamics_terms(varargin)
%CHAIN4_DYNAMICS_TERMS  Mass matrix and bias vector of a planar four-link chain.
%   [M, h] = CHAIN4_DYNAMICS_TERMS(state, masses, lengths, inertias, g, damping)
%   returns the 4x4 mass matrix M and the 4x1 bias vector h of a planar
%   four-link pendulum chain, so that the joint torques satisfy
%   tau = M*qdd + h.  h holds the velocity-product (Coriolis and
%   centrifugal), gravity and viscous damping torques.
%
%   state     8 values q1, qd1, q2, qd2, q3, qd3, q4, qd4 (rad, rad/s).
%             q1 = 0 is the upright first link; q2..q4 are relative angles.
%   masses    m1..m4          lengths   l1..l4 (centre of mass at l/2)
%   inertias  I1..I4 about each link's centre of mass
%   g         gravity (first element only)
%   damping   d1..d4, viscous joint damping (torque d_k*qd_k)
%
%   Every input must be a real, full double array holding at least the
%   values listed; shapes are free and further elements are ignored.
%   Exactly 6 inputs: fewer or more raise chain4_dynamics_terms:nrhs.
%   M is exactly symmetric.  With one output only M is returned.
%
%   Example:
%     [M, h] = chain4_dynamics_terms([0.3 1 0.2 2 0.1 3 -0.4 4], ...
%                                    [4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4])
%
%   See also CHAIN4_ROLLOUT_MANY.

%   This file holds the help text; the function itself is the compiled
%   module chain4_dynamics_terms.mexa64 (MATLAB) or .mex (Octave) beside it,
%   which takes precedence over this file.
error('chain4_dynamics_terms:notBuilt', ...
      'The compiled module chain4_dynamics_terms is not on the path; run build_chain_modules.');
end

%!shared p
%! p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%!test
%! % The straight hanging chain: integer mass matrix, damping torques only.
%! [M, h] = chain4_dynamics_terms([-pi 1 0 2 0 3 0 4], p{:});
%! assert(isequal(M, [140 83 38 11; 83 55 28 9; 38 28 18 7; 11 9 7 5]));
%! assert(isequal(h, [1; 4; 9; 16]));
%!test
%! % A general state: M exactly symmetric, values to three digits.
%! [M, h] = chain4_dynamics_terms([0.3 1 0.2 2 0.1 3 -0.4 4], p{:});
%! assert(isequal(M, M.') && M(4, 4) == 5);
%! assert(h, [-124; 24.1; 38.3; -19.5], -0.005);
%!error id=chain4_dynamics_terms:nrhs chain4_dynamics_terms(zeros(8, 1), p{1:4})
%!error id=chain4_dynamics_terms:tooFewElements chain4_dynamics_terms(zeros(7, 1), p{:})
%!error id=chain4_dynamics_terms:notDouble chain4_dynamics_terms('abcdefgh', p{:})
%!error id=chain4_dynamics_terms:sparse chain4_dynamics_terms(sparse(zeros(8, 1)), p{:})
%!demo
%! % The passive torque -h(1) at the first joint of the straight chain at
%! % rest (gravity alone) as it turns from hanging (q1 = -pi) through
%! % upright (q1 = 0): away from hanging it pulls the chain back.
%! q1 = linspace(-pi, pi, 181); passive = zeros(size(q1));
%! for k = 1:numel(q1)
%!   [~, h] = chain4_dynamics_terms([q1(k) 0 0 0 0 0 0 0], [4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]);
%!   passive(k) = -h(1);
%! end
%! figure; plot(q1, passive, 'linewidth', 2); grid on; xlim([-pi pi]);
%! set(gca, 'xtick', -pi:pi/2:pi, 'xticklabel', {'-\pi', '-\pi/2', '0', '\pi/2', '\pi'});
%! xlabel('q_1 (rad): -\pi hanging, 0 upright'); ylabel('passive torque -h_1 (N m)');
%! title('chain4_dynamics_terms: the still, straight chain', 'interpreter', 'none');
