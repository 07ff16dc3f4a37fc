function varargout = chain4_rollout_threads(varargin)
%CHAIN4_ROLLOUT_THREADS  CHAIN4_ROLLOUT_MANY's batch on several threads of one call.
%   out = CHAIN4_ROLLOUT_THREADS(states, torques, T, masses, lengths, inertias, g, damping, dt, threads)
%   returns exactly what CHAIN4_ROLLOUT_MANY returns for the same first nine
%   inputs, every byte, NaNs included, computed on THREADS threads of this
%   call: the samples are cut into THREADS contiguous ranges of whole lane
%   groups (8 samples on an AVX-512 CPU, 4 on AVX2), so every sample is
%   computed as in one call, and each thread writes its range straight
%   into the output.  Every thread ends before the call returns.
%
%   threads   a whole number from 1 to 1024; left out or []: the CPUs
%             this process may use (its affinity mask, e.g. taskset, and
%             a cgroup CPU quota where one is set).  A call never runs
%             more threads than it has lane groups of samples, nor more
%             than one per 32768 sample sub-steps (starting a thread
%             costs some 20 microseconds).
%   [out, used, sincos] = CHAIN4_ROLLOUT_THREADS(...) also returns the
%   number of threads the call ran and what decides the bits of every sine
%   and cosine in this process: sincos = [variant, major, minor], the exact
%   sine/cosine's variant (1: the C library's FMA build, 2: its baseline
%   build, 3: neither could be matched, so every lane calls the library)
%   and the C library's version (glibc major.minor; 0 0 for another
%   library).  Two processes with the same sincos (and machine type) give
%   the same bits.
%
%   The inputs are checked as CHAIN4_ROLLOUT_MANY checks them, with this
%   function's name in the identifiers (chain4_rollout_threads:notDouble,
%   ...), and it warns as CHAIN4_ROLLOUT_MANY does
%   (chain4_rollout_threads:stateRows, chain4_rollout_threads:torqueRows,
%   chain4_rollout_threads:noSubsteps); a bad thread count raises chain4_rollout_threads:threadCount; 9
%   or 10 inputs, else chain4_rollout_threads:nrhs.  Ctrl-C stops every
%   thread within a fraction of a second and raises
%   chain4_rollout_threads:interrupted.  Memory: the call checks what it
%   adds, its output (twice in Octave, which copies it) and 512 KiB of
%   stack per thread it starts, against what the process can still get,
%   and raises chain4_rollout_threads:tooLarge before anything runs when it
%   does not fit.
%
%   CHAIN4_ROLLOUT_PARALLEL is the function to call for batches: on one
%   machine it is this call.
%
%   Example:
%     N = 100000; X = repmat([0.3 1 0.2 2 0.1 3 -0.4 4]', 1, N); U = randn(4, N);
%     p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%     out = chain4_rollout_threads(X, U, 0.2, p{:}, 0.002, 4);
%     isequal(num2hex(out), num2hex(chain4_rollout_many(X, U, 0.2, p{:}, 0.002)))   % true
%
%   See also CHAIN4_ROLLOUT_MANY, CHAIN4_ROLLOUT_PARALLEL.

%   This file holds the help text; the function itself is the compiled
%   module chain4_rollout_threads.mexa64 (MATLAB) or .mex (Octave) beside
%   it, which takes precedence over this file.
error('chain4_rollout_threads:notBuilt', ...
      'The compiled module chain4_rollout_threads is not on the path; run build_chain_modules.');
end

%!shared X, U, p
%! randn('seed', 4); X = randn(8, 53); U = randn(4, 53); X(3, 7) = NaN;
%! p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%!test
%! % Every byte of one call for thread counts below, at and above the
%! % number of lane groups, in both modes.
%! for T = [0.05 1]
%!   one = num2hex(chain4_rollout_many(X, U, T, p{:}, 0.01));
%!   for w = [1 2 3 7 64]
%!     assert(isequal(num2hex(chain4_rollout_threads(X, U, T, p{:}, 0.01, w)), one));
%!   end
%!   assert(isequal(num2hex(chain4_rollout_threads(X, U, T, p{:}, 0.01)), one));
%! end
%!test
%! % Samples are the module's: N-D states count every trailing column.
%! S = randn(8, 3, 2); V = randn(4, 6);
%! assert(isequal(num2hex(chain4_rollout_threads(S, V, 0.05, p{:}, 0.01, 4)), ...
%!                num2hex(chain4_rollout_many(S, V, 0.05, p{:}, 0.01))));
%! assert(size(chain4_rollout_threads(zeros(8, 3, 0), zeros(4, 0), 0.05, p{:}, 0.01, 4)), [0 1]);
%!test
%! % A batch worth the threads takes them, in ranges of whole lane groups.
%! B = repmat(X, 1, 200); V = repmat(U, 1, 200);
%! [out, used] = chain4_rollout_threads(B, V, 0.05, p{:}, 0.001, 7);
%! assert(used, 7);
%! assert(isequal(num2hex(out), num2hex(chain4_rollout_many(B, V, 0.05, p{:}, 0.001))));
%!test
%! [~, used, sincos] = chain4_rollout_threads(X(:, 1:3), U(:, 1:3), 0.05, p{:}, 0.01, 8);
%! assert(used, 1);
%! assert(any(sincos(1) == [1 2 3]) && sincos(2) >= 2);
%!error id=chain4_rollout_threads:threadCount chain4_rollout_threads(X, U, 0.05, p{:}, 0.01, 0)
%!error id=chain4_rollout_threads:threadCount chain4_rollout_threads(X, U, 0.05, p{:}, 0.01, 2.5)
%!error id=chain4_rollout_threads:threadCount chain4_rollout_threads(X, U, 0.05, p{:}, 0.01, NaN)
%!error id=chain4_rollout_threads:notDouble chain4_rollout_threads(X, U, 0.05, p{:}, 0.01, int8(2))
%!error id=chain4_rollout_threads:nrhs chain4_rollout_threads(X, U, 0.05, p{:})
%!error id=chain4_rollout_threads:nrhs chain4_rollout_threads(X, U, 0.05, p{:}, 0.01, 2, 3)
%!error id=chain4_rollout_threads:tooFewElements chain4_rollout_threads(X, U(:, 1:5), 0.05, p{:}, 0.01, 2)
%!demo
%! % One batch, one call and four threads: the same bytes, and the time each took.
%! N = 200000; X = repmat([0.3 1 0.2 2 0.1 3 -0.4 4]', 1, N); U = 10 * randn(4, N);
%! p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%! tic; one = chain4_rollout_many(X, U, 0.1, p{:}, 0.001); t1 = toc;
%! tic; four = chain4_rollout_threads(X, U, 0.1, p{:}, 0.001, 4); t4 = toc;
%! printf('one call %.3f s, 4 threads %.3f s, same bytes: %d\n', t1, t4, isequal(num2hex(one), num2hex(four)));
%! final = reshape(four, 12, N);
%! figure; hist(final(1, :), 50);
%! xlabel('final q1 (rad)'); ylabel('samples'); title('final q1 of 200000 chains after 0.1 s');
