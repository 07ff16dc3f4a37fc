function varargout = chain4_rollout_sequence(varargin)
%CHAIN4_ROLLOUT_SEQUENCE  Roll many four-link chains through a sequence of torques.
%   trajectory = CHAIN4_ROLLOUT_SEQUENCE(states, torques, Tinterval, masses, lengths, inertias, g, damping, dt, threads)
%   rolls the N chains whose states are the columns of the 8 x N STATES
%   (q1, qd1, q2, qd2, q3, qd3, q4, qd4 each) through H control intervals
%   of nsteps = round(Tinterval / dt) explicit Euler sub-steps each.
%   TORQUES is 4 x H x N: torques(:, h, n) are sample n's four joint
%   torques in interval h, held over its sub-steps (for one sample, a
%   4 x H matrix).  TRAJECTORY is 8 x H x N: trajectory(:, h, n) is sample
%   n's state at the end of interval h.  Every sub-step is exactly
%   CHAIN4_ROLLOUT_MANY's, and the first angle is carried from sub-step to
%   sub-step and interval to interval as CHAIN4_ROLLOUT_MANY carries it
%   (pi + q1), so
%     - with H = 1, trajectory(:, 1, n) holds every bit of rows 1-8 of
%       sample n's block of CHAIN4_ROLLOUT_MANY(states, torques(:, 1, :),
%       Tinterval, ..., dt);
%     - with the same torques in every interval, trajectory(:, h, n) holds
%       every bit of what CHAIN4_ROLLOUT_MANY gives for h * nsteps
%       sub-steps of those torques.
%   The shapes never depend on Tinterval: there is no acceleration mode.
%
%   threads   a whole number from 1 to 1024; left out or []: the CPUs
%             this process may use (as CHAIN4_ROLLOUT_THREADS).  The samples
%   are cut into contiguous ranges of whole lane groups (8 samples on an
%   AVX-512 CPU, 4 on AVX2), so the bits never depend on the thread count;
%   a call runs no more threads than it has lane groups, nor more than one
%   per 32768 sample sub-steps.  Every thread ends before the call returns.
%
%   [trajectory, accelerations] = CHAIN4_ROLLOUT_SEQUENCE(...) also returns
%   the accelerations of every interval's last sub-step, 4 x H x N
%   (evaluated at the state that sub-step starts from).
%
%   When round(Tinterval / dt) gives no sub-step (and Tinterval is not 0)
%   the call warns chain4_rollout_sequence:noSubsteps; every interval then
%   holds the start state (its q1 through pi + q1 and back) and NaN
%   accelerations.  STATES not 8 x N are read 8 values per sample in
%   memory order and warn chain4_rollout_sequence:stateRows.
%
%   Bad calls raise: chain4_rollout_sequence:noSamples (N = 0),
%   chain4_rollout_sequence:noIntervals (H = 0),
%   chain4_rollout_sequence:torqueShape (TORQUES not 4 x H x N for the
%   states' N), chain4_rollout_sequence:tooFewElements,
%   chain4_rollout_sequence:notDouble, chain4_rollout_sequence:complex,
%   chain4_rollout_sequence:sparse, chain4_rollout_sequence:threadCount,
%   chain4_rollout_sequence:nrhs (9 or 10 inputs),
%   chain4_rollout_sequence:nlhs and chain4_rollout_sequence:tooLarge (the
%   outputs, twice in Octave, which copies them, and 512 KiB of stack per
%   thread do not fit what the process can still get).  Ctrl-C stops
%   every thread and raises chain4_rollout_sequence:interrupted.
%
%   Example:
%     N = 1000; H = 50; X0 = repmat([0.3 1 0.2 2 0.1 3 -0.4 4]', 1, N);
%     U = randn(4, H, N);
%     p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%     X = chain4_rollout_sequence(X0, U, 0.05, p{:}, 0.001);   % 8 x 50 x 1000
%     q1 = squeeze(X(1, :, :));                                % 50 x 1000
%
%   See also CHAIN4_ROLLOUT_MANY, CHAIN4_ROLLOUT_THREADS, CHAIN4_LINEARIZE.

%   This file holds the help text; the function itself is the compiled
%   module chain4_rollout_sequence.mexa64 (MATLAB) or .mex (Octave) beside
%   it, which takes precedence over this file.
error('chain4_rollout_sequence:notBuilt', ...
      'The compiled module chain4_rollout_sequence is not on the path; run build_chain_modules.');
end

%!shared X, U, p, N
%! randn('seed', 24); N = 21; X = randn(8, N); U = 3 * randn(4, 5, N);
%! X(4, 6) = NaN; U(2, 3, 9) = Inf;
%! p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%!test
%! % Constant torques: interval h is chain4_rollout_many over h * 7 sub-steps.
%! V = repmat(U(:, 1, :), 1, 5, 1);
%! [T, A] = chain4_rollout_sequence(X, V, 0.07, p{:}, 0.01);
%! assert(size(T), [8 5 N]); assert(size(A), [4 5 N]);
%! for h = 1:5
%!   S = reshape(chain4_rollout_many(X, squeeze(V(:, 1, :)), h * 0.07, p{:}, 0.01), 12, N);
%!   assert(isequal(num2hex(reshape(T(:, h, :), 8, N)), num2hex(S(1:8, :))));
%! end
%!test
%! % H = 1 is chain4_rollout_many's state mode; the thread count moves no bit.
%! S = reshape(chain4_rollout_many(X, squeeze(U(:, 1, :)), 0.05, p{:}, 0.01), 12, N);
%! T = chain4_rollout_sequence(X, U(:, 1, :), 0.05, p{:}, 0.01, 1);
%! assert(isequal(num2hex(reshape(T, 8, N)), num2hex(S(1:8, :))));
%! one = chain4_rollout_sequence(X, U, 0.05, p{:}, 0.01, 1);
%! assert(isequal(num2hex(chain4_rollout_sequence(X, U, 0.05, p{:}, 0.01, 3)), num2hex(one)));
%! assert(isequal(num2hex(chain4_rollout_sequence(X, U, 0.05, p{:}, 0.01, [])), num2hex(one)));
%!test
%! % One sample takes a 4 x H matrix of torques.
%! assert(size(chain4_rollout_sequence(X(:, 1), U(:, :, 1), 0.05, p{:}, 0.01)), [8 5]);
%!warning id=chain4_rollout_sequence:noSubsteps chain4_rollout_sequence(X, U, 0.3, p{:}, 1);
%!warning id=chain4_rollout_sequence:stateRows chain4_rollout_sequence([X; X], U, 0.05, p{:}, 0.01);
%!error id=chain4_rollout_sequence:noSamples chain4_rollout_sequence(zeros(8, 0), zeros(4, 5, 0), 0.05, p{:}, 0.01)
%!error id=chain4_rollout_sequence:noIntervals chain4_rollout_sequence(X, zeros(4, 0, N), 0.05, p{:}, 0.01)
%!error id=chain4_rollout_sequence:torqueShape chain4_rollout_sequence(X, U(:, :, 1:20), 0.05, p{:}, 0.01)
%!error id=chain4_rollout_sequence:torqueShape chain4_rollout_sequence(X, reshape(U, 4, []), 0.05, p{:}, 0.01)
%!error id=chain4_rollout_sequence:torqueShape chain4_rollout_sequence(X, U(1:3, :, :), 0.05, p{:}, 0.01)
%!error id=chain4_rollout_sequence:tooFewElements chain4_rollout_sequence(X, U, 0.05, [4 3 2], p{2:end}, 0.01)
%!error id=chain4_rollout_sequence:notDouble chain4_rollout_sequence(single(X), U, 0.05, p{:}, 0.01)
%!error id=chain4_rollout_sequence:complex chain4_rollout_sequence(X, complex(U), 0.05, p{:}, 0.01)
%!error id=chain4_rollout_sequence:threadCount chain4_rollout_sequence(X, U, 0.05, p{:}, 0.01, 0)
%!error id=chain4_rollout_sequence:nrhs chain4_rollout_sequence(X, U, 0.05, p{:})
%!error id=chain4_rollout_sequence:nlhs [a, b, c] = chain4_rollout_sequence(X, U, 0.05, p{:}, 0.01)
%!demo
%! % 200 random torque sequences from the hanging chain: the tip height of
%! % each over 2 s, in 40 intervals of 50 ms.
%! N = 200; H = 40; p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%! X0 = repmat([-pi 0 0 0 0 0 0 0]', 1, N); U = 30 * randn(4, H, N);
%! X = chain4_rollout_sequence(X0, U, 0.05, p{:}, 0.001);
%! q = X([1 3 5 7], :, :); q(1, :, :) = q(1, :, :) + pi;   % absolute angles, summed
%! tip = squeeze(-sum(2 * cos(cumsum(q, 1)), 1));         % H x N
%! figure; plot((1:H) * 0.05, tip); xlabel('t (s)'); ylabel('tip height');
%! title('tip height of 200 four-link chains under random torque sequences');
