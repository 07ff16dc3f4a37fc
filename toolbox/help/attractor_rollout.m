function varargout = attractor_rollout(varargin)
%ATTRACTOR_ROLLOUT  Roll out the transformation system of a movement primitive.
%   [Y, Yd, Z] = ATTRACTOR_ROLLOUT(y0, yd0, g, gd, alpha, beta, F, w, tau, dt, K)
%   integrates D independent second-order attractors over K time points by
%   semi-implicit Euler with step dt.  Y and Yd (D x K) hold the positions
%   and velocities: column n is time (n-1)*dt, column 1 is y0 and yd0, the
%   last column time (K-1)*dt.  Z is always a D x K matrix of zeros.
%   Column n = 2..K follows from column n-1 (y, yd) by these operations,
%   each rounded on its own in this order:
%     gn  = g - (dt * (tau * gd)) * (K - n + 1)   % goal at time (n-1)*dt
%     f   = F(:, n-1) while n-1 < NF, else 0
%     a   = ((gn - y) * beta + (tau * gd - yd) / tau) * alpha + f * w
%     yd' = ((a * tau) * tau) * dt + yd           % acceleration tau^2 * a
%     y'  = yd' * dt + y                          % with the new velocity
%   that is ydd = tau^2 * (alpha * (beta * (g(t) - y) + (gd - yd / tau)) + f * w)
%   with a goal g(t) = g - tau*gd*(K*dt - t) that moves at tau*gd and
%   reaches g at time K*dt, one step after the last column.  The step into
%   column n uses the goal at that column's time, the end of the step.
%   The forcing enters the acceleration as tau^2 * f * w.
%
%   y0, yd0   initial positions and velocities (D values each)
%   g, gd     goal and goal velocity (D values each)
%   alpha     gain of the spring-damper term   beta  spring gain
%   F         forcing, D x NF, one column per time step (not per phase:
%             for another tau, resample it): its rows give D; column m
%             drives the step from column m to column m+1 while m < NF,
%             later steps have no forcing (column NF itself is never used)
%   w         forcing amplitude per dimension (D values)
%   tau       time scale         dt  time step
%   K         number of time points, truncated towards zero (7.9 gives 7);
%             K < 1 gives D x 0 outputs
%
%   Every input must be a real, full double array; shapes are free and
%   further elements are ignored.  g, gd and w are read only when K >= 2.
%   D comes from the rows of F alone: y0 or yd0 (and, when K >= 2, g, gd
%   or w) holding other than D values raise the warning
%   attractor_rollout:dimensionMismatch, and only their first D values are
%   read.  For no forcing pass zeros(D, 0): [] gives D = 0 and 0 x K
%   outputs.  Exactly 11 inputs: fewer or more raise attractor_rollout:nrhs.
%   A NaN or infinite K, one beyond the 32-bit integer range, or outputs of
%   2^31 or more elements are refused.  With tau = 0 every column from the
%   second on is NaN.
%
%   Example:
%     [Y, Yd] = attractor_rollout(0, 0, 0, 0, 1, 1, [100 200 300], 1, 1, 1, 6)
%     % Yd = [0 100 100 -200 0 0]

%   This file holds the help text; the function itself is the compiled
%   module attractor_rollout.mexa64 (MATLAB) or .mex (Octave) beside it,
%   which takes precedence over this file.
error('attractor_rollout:notBuilt', ...
      'The compiled module attractor_rollout is not on the path; run build_chain_modules.');
end

%!warning <D = 2> attractor_rollout([1 2 3], [0 0], 0, 0, 1, 1, zeros(2, 0), 1, 1, 1, 1);
%!error id=attractor_rollout:nrhs attractor_rollout(0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 6, 1)
%!test
%! % Forcing columns drive the steps in turn; later steps are unforced.
%! [Y, Yd, Z] = attractor_rollout(0, 0, 0, 0, 1, 1, [100 200 300], 1, 1, 1, 6);
%! assert(isequal(Yd, [0 100 100 -200 0 0]) && isequal(Y, [0 100 200 0 0 0]));
%! assert(isequal(Z, zeros(1, 6)));
%!test
%! % The goal moves at tau*gd and reaches g at K*dt; K is truncated.
%! [Y, Yd] = attractor_rollout(0, 0, 10, 1, 1, 1, zeros(1, 0), 1, 1, 1, 3);
%! assert(isequal(Y, [0 9 10]) && isequal(Yd, [0 9 1]));
%! assert(size(attractor_rollout(0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 7.9)), [1 7]);
%!error id=attractor_rollout:nrhs attractor_rollout(0, 0, 0, 0, 1, 1, 0, 1, 1, 1)
%!error id=attractor_rollout:notFinite attractor_rollout(0, 0, 0, 0, 1, 1, 0, 1, 1, 1, NaN)
%!error id=attractor_rollout:notDouble attractor_rollout('a', 0, 0, 0, 1, 1, 0, 1, 1, 1, 6)
%!demo
%! % Two dimensions (read as joint angles) from the start to the goal in
%! % 1 s; a forcing bump in the first during the first half.
%! dt = 0.01; K = 101; t = (0:K-1) * dt; tf = t(1:end-1);
%! F = [exp(-((tf - 0.25) / 0.1) .^ 2) .* (tf < 0.5); zeros(1, K - 1)];
%! [Y, Yd] = attractor_rollout([0; 1], [0; 0], [1; -0.5], [0; 0], 25, 6.25, F, [50; 0], 1, dt, K);
%! figure; subplot(2, 1, 1);
%! plot([0 1 NaN 0 1], [1 1 NaN -0.5 -0.5], '-', 'color', [0.6 0.6 0.6], 'linewidth', 5); hold on;
%! plot(t, Y(1, :), 'b-', t, Y(2, :), 'r-', 'linewidth', 2); grid on;
%! ylim([-0.9 1.4]); ylabel('position (rad)');
%! legend('goals', 'y_1 (forced)', 'y_2', 'location', 'east');
%! title('attractor_rollout: two dimensions to their goals', 'interpreter', 'none');
%! subplot(2, 1, 2); plot(t, Yd(1, :), 'b-', t, Yd(2, :), 'r-', 'linewidth', 2); grid on;
%! ylabel('velocity (rad/s)'); xlabel('time (s)');
%! legend('yd_1 (forced)', 'yd_2', 'location', 'southeast');
