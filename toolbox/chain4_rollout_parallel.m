function out = chain4_rollout_parallel(varargin)
%CHAIN4_ROLLOUT_PARALLEL  chain4_rollout_many spread over threads or machines.
%   out = CHAIN4_ROLLOUT_PARALLEL(states, torques, T, masses, lengths, inertias, g, damping, dt, workers)
%   returns what CHAIN4_ROLLOUT_MANY returns for the same first nine inputs,
%   every byte, computed on WORKERS threads of one call of the compiled
%   CHAIN4_ROLLOUT_THREADS (WORKERS = [] : the CPUs this process may use;
%   at most 1024).  In MATLAB with a parallel pool open (parpool), the
%   samples go in WORKERS chunks to the pool's workers with parfor
%   instead (this branch has not been run in MATLAB yet).
%
%   out = CHAIN4_ROLLOUT_PARALLEL(..., workers, connections), in Octave,
%   spreads WORKERS chunks over the servers of a parallel-package cluster:
%   CONNECTIONS is what pconnect returned.  Each server is first told to
%   add the folders of chain4_rollout_threads and of this function (and
%   its private helpers) on the caller to its path, so the servers must
%   see the same installation at the same paths.  Before any chunk is
%   sent, each server reports its machine type, its exact sine/cosine
%   variant and its C library's version (the third output of
%   CHAIN4_ROLLOUT_THREADS); a cluster where any of them differs from this
%   session's would give other bits, and is refused with
%   chain4_rollout_parallel:clusterBits naming those servers.  Each server
%   rolls its chunks on all the CPUs it may use.
%
%   Samples are the module's: N is the number of columns of states, all
%   trailing dimensions counted (an 8 x 3 x 2 array is 6 samples), and
%   sample j is elements 8j-7..8j of states and 4j-3..4j of torques.  The
%   output is one column, 12 values per sample (T not within 0.001 of 1)
%   or 4 (0.999 < T < 1.001): reshape it with the sample count,
%   reshape(out, [], N).
%
%   Errors.  The inputs are checked in the caller before anything runs: a
%   bad input raises chain4_rollout_threads' error (for example
%   chain4_rollout_threads:notDouble), a bad worker count
%   chain4_rollout_parallel:workers, a connections input that is not from
%   pconnect chain4_rollout_parallel:connections, other than 10 or 11
%   inputs chain4_rollout_parallel:nrhs.  A module error on a server reaches
%   the caller with its identifier and message, and a warning there is
%   raised once here.
%
%   Memory.  The threaded call checks what it adds (its output, Octave's
%   copy of it and the threads' stacks) against what the process can still
%   get, and refuses a batch that does not fit with
%   chain4_rollout_threads:tooLarge before anything runs.  In cluster mode
%   the caller's copies of the chunks and of their results are not checked.
%
%   Ctrl-C.  On threads, Ctrl-C stops every thread within a fraction of a
%   second and raises chain4_rollout_parallel:interrupted; no thread is
%   left and the next call runs as any other.  In cluster mode it raises
%   the same error and the parallel package closes the connections; the
%   servers finish the chunk they are computing (CONNECTIONS is unusable
%   afterwards: pconnect again).
%
%   Example:
%     N = 200000; x = [0.3 1 0.2 2 0.1 3 -0.4 4]';
%     X = repmat(x, 1, N); U = randn(4, N);
%     p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%     out = chain4_rollout_parallel(X, U, 0.1, p{:}, 0.001, 4);
%     isequaln(out, chain4_rollout_many(X, U, 0.1, p{:}, 0.001))   % true
%
%   See also CHAIN4_ROLLOUT_MANY, CHAIN4_ROLLOUT_THREADS, NETCELLFUN, PCONNECT.

if nargin < 10 || nargin > 11
  error('chain4_rollout_parallel:nrhs', ...
        ['chain4_rollout_parallel: Expected 10 or 11 input arguments (states, torques, T, masses, ' ...
         'lengths, inertias, g, damping, dt, workers[, connections]); got %d.'], nargin);
end
workers = varargin{10};
if ~(isempty(workers) && isnumeric(workers)) && ...
   ~(isnumeric(workers) && isreal(workers) && ~issparse(workers) && isscalar(workers) ...
     && workers >= 1 && workers == fix(workers) && isfinite(workers))
  error('chain4_rollout_parallel:workers', ...
        ['chain4_rollout_parallel: Input 10 (workers) must be a whole number of at least 1 ' ...
         '(a full real scalar), or []; got %s.'], describe(workers));
end
connections = [];
if nargin == 11
  connections = varargin{11};
  if ~isa(connections, 'pconnections')
    error('chain4_rollout_parallel:connections', ...
          ['chain4_rollout_parallel: Input 11 (connections) must be a cluster connection ' ...
           'from pconnect; got %s.'], describe(connections));
  end
end
args = varargin(1:9);
try
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    % Octave's own interrupt, outside the compiled call, becomes the error
    % too (a helper of its own: MATLAB does not parse unwind_protect).
    out = interruptible(@() batch(args, workers, connections), @() interrupted(connections));
  else
    out = batch(args, workers, connections);
  end
catch e
  if strcmp(e.identifier, 'chain4_rollout_threads:interrupted')
    interrupted(connections);
  end
  rethrow(e);
end
end

function interrupted(connections)
if isempty(connections)
  more = '';
else
  more = ' The cluster''s connections are closed: pconnect again.';
end
error('chain4_rollout_parallel:interrupted', ...
      ['chain4_rollout_parallel: The call was interrupted (Ctrl-C) before it finished; no ' ...
       'result was returned.%s'], more);
end

function out = batch(args, workers, connections)
if isempty(workers)
  workers = [];
else
  workers = min(double(workers), 1024);
end
is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
on_pool = ~is_octave && isempty(connections) && exist('gcp', 'file') ~= 0 ...
          && ~isempty(gcp('nocreate'));
if isempty(connections) && ~on_pool
  out = chain4_rollout_threads(args{:}, workers);
  return;
end

states = args{1};
torques = args{2};
params = args(3:9);
% The module checks everything the full call would check, in its order,
% without a sub-step (T = 1 gives the smaller output, dt = NaN no
% sub-step): first the states and the torques with valid other inputs,
% then the other inputs on no samples.  These calls' own warnings (no
% sub-step runs) are not the batch's: off while they run.
quiet = warning('off', 'chain4_rollout_threads:noSubsteps');
restore = onCleanup(@() warning(quiet));
chain4_rollout_threads(states, torques, 1, zeros(4, 1), zeros(4, 1), zeros(4, 1), 0, zeros(4, 1), NaN, 1);
chain4_rollout_threads(zeros(8, 0), zeros(4, 0), params{:}, 1);
clear restore

% N as the module takes it: every column, trailing dimensions included.
sz = size(states);
N = prod(sz(2:end));
if isempty(workers) && ~isempty(connections)
  workers = numel(connections) - 1;        % a chunk per server
elseif isempty(workers)
  pool = gcp('nocreate');
  workers = pool.NumWorkers;
end
W = max(1, min(workers, N));
% Chunk k is samples edges(k)+1..edges(k+1).
edges = round(linspace(0, N, W + 1));
[Xc, Uc] = split(states, torques, edges);
if ~isempty(connections)
  here = fileparts(mfilename('fullpath'));
  dirs = strjoin({fileparts(which('chain4_rollout_threads')), here, fullfile(here, 'private')}, pathsep);
  [outs, errs, warns] = rollout_cluster(connections, dirs, Xc, Uc, params);
else
  outs = cell(1, W); errs = cell(1, W); warns = cell(1, W);
  parfor (k = 1:W, W)
    [outs{k}, errs{k}, warns{k}] = chain4_rollout_chunk(Xc{k}, Uc{k}, params{:});
  end
end
for k = 1:W
  if ~isempty(errs{k})
    error(errs{k});
  end
end
raise_warnings([warns{:}]);
out = vertcat(outs{:});
if isempty(out)
  out = zeros(0, 1);
end
end

function [Xc, Uc] = split(states, torques, edges)
% The chunks' samples exactly as the module reads them: leading elements,
% 8 and 4 per sample, whatever the arrays' shapes.
W = numel(edges) - 1;
Xc = cell(1, W); Uc = cell(1, W);
for k = 1:W
  Xc{k} = reshape(states(8 * edges(k) + 1:8 * edges(k + 1)), 8, []);
  Uc{k} = reshape(torques(4 * edges(k) + 1:4 * edges(k + 1)), 4, []);
end
end

function raise_warnings(warns)
% Each distinct warning of the chunks' calls, once.
seen = {};
for k = 1:numel(warns)
  w = warns(k);
  if ~any(strcmp(seen, w.identifier))
    seen{end + 1} = w.identifier; %#ok<AGROW>
    warning(w.identifier, '%s', w.message);
  end
end
end

function s = describe(v)
if isnumeric(v) && isscalar(v) && ~issparse(v)
  s = sprintf('%s %g', class(v), v);
elseif issparse(v)
  s = sprintf('a sparse %s %s', mat2str(size(v)), class(v));
else
  s = sprintf('a %s %s', mat2str(size(v)), class(v));
end
end

%!shared X, U, p
%! randn('seed', 3); X = randn(8, 37); U = 5 * randn(4, 37); X(5, 4) = NaN;
%! p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%!test
%! % The bytes of one call in both modes, for worker counts below and
%! % above the number of samples, and the CPUs this process may use.
%! for T = [0.05 1]
%!   one = num2hex(chain4_rollout_many(X, U, T, p{:}, 0.01));
%!   for w = {1, 3, 100, []}
%!     assert(isequal(num2hex(chain4_rollout_parallel(X, U, T, p{:}, 0.01, w{1})), one));
%!   end
%! end
%!test
%! % N-D states: every trailing column is a sample; no sample at all.
%! S = randn(8, 3, 2); V = randn(4, 6);
%! assert(isequal(num2hex(chain4_rollout_parallel(S, V, 0.05, p{:}, 0.01, 4)), ...
%!                num2hex(chain4_rollout_many(S, V, 0.05, p{:}, 0.01))));
%! assert(size(chain4_rollout_parallel(zeros(8, 3, 0), zeros(4, 0), 0.05, p{:}, 0.01, 4)), [0 1]);
%!error id=chain4_rollout_parallel:nrhs chain4_rollout_parallel(X, U, 0.05, p{:}, 0.01)
%!error id=chain4_rollout_parallel:nrhs chain4_rollout_parallel(X, U, 0.05, p{:}, 0.01, 2, [], 3)
%!error id=chain4_rollout_parallel:workers chain4_rollout_parallel(X, U, 0.05, p{:}, 0.01, 0)
%!error id=chain4_rollout_parallel:workers chain4_rollout_parallel(X, U, 0.05, p{:}, 0.01, 2.5)
%!error id=chain4_rollout_parallel:workers chain4_rollout_parallel(X, U, 0.05, p{:}, 0.01, sparse(2))
%!error id=chain4_rollout_parallel:connections chain4_rollout_parallel(X, U, 0.05, p{:}, 0.01, 2, {'localhost'})
%!error id=chain4_rollout_threads:notDouble chain4_rollout_parallel(X, single(U), 0.05, p{:}, 0.01, 2)
%!error id=chain4_rollout_threads:tooFewElements chain4_rollout_parallel(X, U(:, 1:5), 0.05, p{:}, 0.01, 2)
%!demo
%! % 200000 chains from one start state, 0.1 s under random torques, on 4
%! % threads: the bytes of one call, in a quarter of its time or so.
%! N = 200000; x = [-pi + 0.4; 0; 0.3; 0; 0.2; 0; 0.1; 0];
%! X = repmat(x, 1, N); U = 20 * (rand(4, N) - 0.5);
%! p = {[4 3 2 1], [1 1 1 1], 0.3 * [1 1 1 1], 9.81, 0.5 * [1 1 1 1]};
%! tic; one = chain4_rollout_many(X, U, 0.1, p{:}, 0.001); t1 = toc;
%! tic; par = chain4_rollout_parallel(X, U, 0.1, p{:}, 0.001, 4); t4 = toc;
%! printf('one call %.3f s, 4 threads %.3f s, same bytes: %d\n', t1, t4, isequal(num2hex(one), num2hex(par)));
%! final = reshape(par, 12, N);
%! figure; plot(U(1, :), final(2, :), '.', 'markersize', 1);
%! xlabel('torque at joint 1 (N m)'); ylabel('final qd1 (rad/s)'); grid on;
%! title('200000 four-link chains after 0.1 s, on 4 threads');
