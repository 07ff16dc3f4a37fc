function varargout = chain2_rollout(varargin)
%CHAIN2_ROLLOUT  Roll a planar two-link chain forward, with soft joint limits.
%   y = CHAIN2_ROLLOUT(state, torques, T, masses, lengths, inertias, g, damping, dt, limits, gains)
%   integrates a planar two-link pendulum under constant joint torques with
%   round(T/dt) explicit Euler sub-steps of length dt (a negative T with a
%   negative dt runs backwards in time).
%
%   State mode: y (6x1) is q1, qd1, q2, qd2 after the last sub-step, then
%   0, 0, which carry nothing; y can be passed back as the next state (only
%   its first 4 values are read).  The angles are never wrapped: after a
%   swing-up q1 may be near 2*pi or -4*pi, so wrap it into (-pi, pi] before
%   a controller made about the upright q1 = 0, for example
%   q1 - 2*pi*ceil((q1 - pi) / (2*pi)).
%   Acceleration mode, when abs(T - 1) is within 0.001: y (2x1) holds the
%   accelerations qdd1, qdd2 of the last sub-step, or NaN NaN when no
%   sub-step runs (for example dt = 0 or dt = 3).
%
%   No sub-step runs when round(T/dt) is 0 or below, or T/dt is NaN,
%   infinite or beyond 2^31 - 1 (dt = 0 or NaN, dt of the other sign than
%   T, T = Inf, ...).  Then y is, in state mode, the start state as it
%   comes back through theta1 = pi + q1 and q1 = theta1 - pi, which is not
%   always the input's bits (q1 = 0.3 returns as 0.3 - 3*eps(0.3), hex
%   3fd3333333333330), followed by 0, 0; in acceleration mode NaN NaN.
%   Unless T = 0 the call then warns chain2_rollout:noSubsteps, saying why.
%
%   state, torques, masses, lengths, inertias, g, damping as for
%   CHAIN2_LINEARIZE; T and dt are scalars.  Exactly 11 inputs: fewer or
%   more raise chain2_rollout:nrhs.
%
%   Joint limits are on when limits has at least one row and gains at
%   least one column; each must then hold 4 values:
%     limits = [L1 L2 L3 L4]: L1 bounds the absolute first-link angle
%              theta1 = pi + q1 (0 is hanging), L3 the relative angle q2;
%              L2, L4 are the rates the limit dampers drive towards.
%     gains  = [K1 K2 K3 K4]: spring stiffness and damper gain of joint 1,
%              then of joint 2.
%   Below the band [-L1, L1] joint 1 gets K1*(-L1 - theta1) + K2*(-L2 - qd1),
%   above it K1*(L1 - theta1) + K2*(L2 - qd1); joint 2 likewise with q2.
%   With a negative bound both terms apply inside (L, -L).  Pass [] for
%   limits or gains to turn the limits off.
%
%   Example:
%     y = chain2_rollout([-2.9 0.6 0.35 -0.4], [0.7 -0.3], 0.3, [2.1 0.9], ...
%                        [0.7 1.3], [0.05 0.03], 9.81, [0.2 0.15], 0.01, ...
%                        [0.3 0.2 0.4 -0.1], [30 0.7 20 0.4])
%
%   See also CHAIN2_LINEARIZE.

%   This file holds the help text; the function itself is the compiled
%   module chain2_rollout.mexa64 (MATLAB) or .mex (Octave) beside it,
%   which takes precedence over this file.
error('chain2_rollout:notBuilt', ...
      'The compiled module chain2_rollout is not on the path; run build_chain_modules.');
end

%!shared x, tau, p, L, K
%! x = [-2.9 0.6 0.35 -0.4]; tau = [0.7 -0.3];
%! p = {[2.1 0.9], [0.7 1.3], [0.05 0.03], 9.81, [0.2 0.15]};
%! L = [0.3 0.2 0.4 -0.1]; K = [30 0.7 20 0.4];
%!test
%! % T = dt = 1 is acceleration mode: chain2_linearize's accelerations, bit
%! % for bit.  Within 0.001 of 1 the result has 2 values, else 6.
%! assert(isequal(chain2_rollout(x, tau, 1, p{:}, 1, [], []), chain2_linearize(x, tau, p{:})));
%! for c = [0.9989 0.9991 1.0009 1.0011; 6 2 2 6]
%!   assert(numel(chain2_rollout(x, tau, c(1), p{:}, 0.01, [], [])), c(2));
%! end
%!test
%! % Limits act only when on; an empty limits or gains input turns them off.
%! free = chain2_rollout(x, tau, 0.3, p{:}, 0.01, [], []);
%! assert(isequal(chain2_rollout(x, tau, 0.3, p{:}, 0.01, L, []), free));
%! held = chain2_rollout(x, tau, 0.3, p{:}, 0.01, L, K);
%! assert(size(held), [6 1]); assert(~isequal(held, free)); assert(held(5:6), [0; 0]);
%!error id=chain2_rollout:nrhs chain2_rollout(x, tau, 1, p{:}, 1, L)
%!error id=chain2_rollout:nrhs chain2_rollout(x, tau, 1, p{:}, 1, L, K, 'extra')
%!warning id=chain2_rollout:noSubsteps chain2_rollout(x, tau, 0.3, p{:}, 0, [], []);
%!test
%! % No sub-step: the start state through pi + q1 and back, then 0, 0.
%! y = chain2_rollout([0.3 0 0 0], tau, 0, p{:}, 1, [], []);
%! assert(num2hex(y(1)), '3fd3333333333330'); assert(y(2:6), zeros(5, 1));
%!error id=chain2_rollout:tooFewElements chain2_rollout(x, tau, 0.3, p{:}, 0.01, [1 2], K)
%!error id=chain2_rollout:notDouble chain2_rollout(x, tau, 0.3, p{:}, single(0.01), L, K)
%!demo
%! % The first link's angle over 3 s, free and with soft limits +-0.15 rad,
%! % sampled every 0.05 s by rolling on from the last sample.
%! p = {[2.1 0.9], [0.7 1.3], [0.05 0.03], 9.81, [0.2 0.15]};
%! free = [-2.9; 0.6; 0.35; -0.4]; held = free; t = 0:0.05:3;
%! for k = 2:numel(t)
%!   y = chain2_rollout(free(:, k-1), [0.7 -0.3], 0.05, p{:}, 0.001, [], []); free(:, k) = y(1:4);
%!   y = chain2_rollout(held(:, k-1), [0.7 -0.3], 0.05, p{:}, 0.001, [0.15 0 0.2 0], [60 2 40 1]);
%!   held(:, k) = y(1:4);
%! end
%! figure; plot([t NaN t], [0.15 + 0 * t NaN -0.15 + 0 * t], '-', 'color', [0.6 0.6 0.6], 'linewidth', 4);
%! hold on; plot(t, pi + free(1, :), 'b-', t, pi + held(1, :), 'r-', 'linewidth', 2);
%! ylim([-0.3 0.65]); grid on;
%! legend('limit band \pm 0.15 rad', 'free', 'soft limits on', 'location', 'north', 'orientation', 'horizontal');
%! xlabel('time (s)'); ylabel('\theta_1 = \pi + q_1 (rad)');
%! title('chain2_rollout: the first link, free and held', 'interpreter', 'none');
