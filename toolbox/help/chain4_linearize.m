function varargout = chain4_linearize(varargin)
%CHAIN4_LINEARIZE  Four-link accelerations and their central differences, for many samples.
%   qdd = CHAIN4_LINEARIZE(states, torques, masses, lengths, inertias, g, damping, threads)
%   returns the joint accelerations, 4 x N, of the N four-link chains whose
%   states are the columns of the 8 x N STATES (q1, qd1, ..., q4, qd4) under
%   the 4 x N TORQUES.
%
%   [qdd, A, B] = CHAIN4_LINEARIZE(...) also returns their central
%   differences with the step 1e-05: A is 4 x 8 x N, A(:, k, n) the
%   derivative of sample n's accelerations with respect to its state
%   component k (q1, qd1, q2, qd2, q3, qd3, q4, qd4); B is 4 x 4 x N,
%   B(:, k, n) that with respect to torque k.  The rows of qdd in the
%   Jacobian of the state's derivative (qd1, qdd1, ..., qd4, qdd4) are
%   those of A and B.  The columns are formed as CHAIN2_LINEARIZE forms
%   its own: component k is set to 1e-05 + x_k, then less 2e-05, then
%   1e-05 is added back (each rounded, and not reset, so later columns see
%   it as it came back); each column is (f+ - f-) / 2e-05.  Every one of
%   the 25 evaluations per sample is, to the bit,
%     CHAIN4_ROLLOUT_MANY(x, u, 1, masses, ..., damping, 1)
%   at that point (acceleration mode, one sub-step, the first angle pi + q1
%   of the moved q1), so qdd is CHAIN4_ROLLOUT_MANY's acceleration mode
%   itself and every derivative can be checked to the bit from it.
%
%   threads   a whole number from 1 to 1024; left out or []: the CPUs
%             this process may use (as CHAIN4_ROLLOUT_THREADS).  The bits
%             never depend on the thread count; a call runs no more threads
%             than it has lane groups of samples (8 on an AVX-512 CPU, 4 on
%             AVX2), nor more than one per 1311 samples.  Every thread ends
%             before the call returns.
%
%   STATES not 8 x N and TORQUES not 4 x N are read 8 and 4 values per
%   sample in memory order and warn chain4_linearize:stateRows and
%   chain4_linearize:torqueRows.  Bad calls raise: chain4_linearize:noSamples
%   (N = 0), chain4_linearize:tooFewElements, chain4_linearize:notDouble,
%   chain4_linearize:complex, chain4_linearize:sparse,
%   chain4_linearize:threadCount, chain4_linearize:nrhs (7 or 8 inputs),
%   chain4_linearize:nlhs and chain4_linearize:tooLarge (the three outputs,
%   twice in Octave, which copies them, and 512 KiB of stack per thread do
%   not fit what the process can still get).  Ctrl-C stops every thread
%   and raises chain4_linearize:interrupted.
%
%   Example: the upright chain, linearized for an LQR design
%     p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [0 0 0 0]};
%     [qdd, A, B] = chain4_linearize(zeros(8, 1), zeros(4, 1), p{:});
%     Ac = zeros(8); Ac(1:2:8, 2:2:8) = eye(4); Ac(2:2:8, :) = A;
%     Bc = zeros(8, 4); Bc(2:2:8, :) = B;    % x' = Ac x + Bc u about upright
%
%   See also CHAIN2_LINEARIZE, CHAIN4_ROLLOUT_MANY, CHAIN4_DYNAMICS_TERMS.

%   This file holds the help text; the function itself is the compiled
%   module chain4_linearize.mexa64 (MATLAB) or .mex (Octave) beside it,
%   which takes precedence over this file.
error('chain4_linearize:notBuilt', ...
      'The compiled module chain4_linearize is not on the path; run build_chain_modules.');
end

%!shared X, U, p, N
%! randn('seed', 25); N = 13; X = randn(8, N); U = 3 * randn(4, N);
%! X(5, 4) = NaN; U(3, 11) = -Inf;
%! p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%!test
%! % Every column from two calls of chain4_rollout_many, to the bit, the
%! % moved component as it came back for the later columns.
%! [qdd, A, B] = chain4_linearize(X, U, p{:});
%! assert(size(qdd), [4 N]); assert(size(A), [4 8 N]); assert(size(B), [4 4 N]);
%! f = @(x, u) reshape(chain4_rollout_many(x, u, 1, p{:}, 1), 4, []);
%! assert(isequal(num2hex(qdd), num2hex(f(X, U))));
%! W = X; V = U;
%! for k = 1:12
%!   if k <= 8, W(k, :) = 1e-05 + W(k, :); else, V(k - 8, :) = 1e-05 + V(k - 8, :); end
%!   plus = f(W, V);
%!   if k <= 8, W(k, :) = W(k, :) - 2e-05; else, V(k - 8, :) = V(k - 8, :) - 2e-05; end
%!   minus = f(W, V);
%!   if k <= 8, W(k, :) = 1e-05 + W(k, :); else, V(k - 8, :) = 1e-05 + V(k - 8, :); end
%!   if k <= 8, got = A(:, k, :); else, got = B(:, k - 8, :); end
%!   assert(isequal(num2hex(reshape(got, 4, N)), num2hex((plus - minus) / 2e-05)));
%! end
%!test
%! % The thread count moves no bit.
%! [q1, A1, B1] = chain4_linearize(repmat(X, 1, 30), repmat(U, 1, 30), p{:}, 1);
%! [q4, A4, B4] = chain4_linearize(repmat(X, 1, 30), repmat(U, 1, 30), p{:}, 4);
%! assert(isequal(num2hex([q1(:); A1(:); B1(:)]), num2hex([q4(:); A4(:); B4(:)])));
%!test
%! % B approximates the inverse of the mass matrix.
%! [~, ~, B] = chain4_linearize(X(:, 1), U(:, 1), p{:});
%! M = chain4_dynamics_terms(X(:, 1), p{:});
%! assert(B * M, eye(4), 1e-6);
%!warning id=chain4_linearize:stateRows chain4_linearize([X; X], U, p{:});
%!warning id=chain4_linearize:torqueRows chain4_linearize(X, [U; U], p{:});
%!error id=chain4_linearize:noSamples chain4_linearize(zeros(8, 0), zeros(4, 0), p{:})
%!error id=chain4_linearize:tooFewElements chain4_linearize(X, U(:, 1:12), p{:})
%!error id=chain4_linearize:tooFewElements chain4_linearize(X, U, [4 3 2], p{2:end})
%!error id=chain4_linearize:notDouble chain4_linearize(X, int8(U), p{:})
%!error id=chain4_linearize:sparse chain4_linearize(sparse(X), U, p{:})
%!error id=chain4_linearize:threadCount chain4_linearize(X, U, p{:}, 1.5)
%!error id=chain4_linearize:nrhs chain4_linearize(X, U, p{1:4})
%!error id=chain4_linearize:nlhs [a, b, c, d] = chain4_linearize(X, U, p{:})
%!demo
%! % The upright chain's linearization: the open-loop eigenvalues (the
%! % unstable ones are the chain falling) and those under an LQR gain.
%! p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [0.1 0.1 0.1 0.1]};
%! [~, A, B] = chain4_linearize(zeros(8, 1), zeros(4, 1), p{:});
%! Ac = zeros(8); Ac(1:2:8, 2:2:8) = eye(4); Ac(2:2:8, :) = A;
%! Bc = zeros(8, 4); Bc(2:2:8, :) = B;
%! % The LQR gain from the stable subspace of the Hamiltonian matrix.
%! Q = eye(8); R = 0.01 * eye(4);
%! [V, D] = eig([Ac, -Bc * (R \ Bc'); -Q, -Ac']);
%! S = V(:, real(diag(D)) < 0); P = real(S(9:16, :) / S(1:8, :)); K = R \ (Bc' * P);
%! figure; plot(real(eig(Ac)), imag(eig(Ac)), 'rx', real(eig(Ac - Bc * K)), imag(eig(Ac - Bc * K)), 'bo');
%! xlabel('real'); ylabel('imaginary'); legend('open loop', 'LQR'); grid on;
%! title('eigenvalues of the upright four-link chain');
