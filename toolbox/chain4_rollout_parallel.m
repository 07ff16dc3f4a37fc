function out = chain4_rollout_parallel(states, torques, T, masses, lengths, inertias, g, damping, dt, workers, connections)
%CHAIN4_ROLLOUT_PARALLEL  chain4_rollout_many spread over workers or machines.
%   out = CHAIN4_ROLLOUT_PARALLEL(states, torques, T, masses, lengths, inertias, g, damping, dt, workers)
%   returns what CHAIN4_ROLLOUT_MANY returns for the same first nine inputs,
%   bit for bit, computed in WORKERS large chunks of samples (columns) at once:
%     Octave   on WORKERS worker processes forked from this session for the
%              call, each reading its chunk from its copy of the session's
%              memory; needs Octave's parallel package, which is loaded if
%              it is installed and not yet loaded
%     MATLAB   with parfor on the Parallel Computing Toolbox's pool, where
%              the toolbox is there (this branch has not been run in MATLAB
%              yet: neither its results, its memory check nor its Ctrl-C
%              behaviour are tested)
%     neither  in one plain call.
%   WORKERS = 1, or fewer than two samples, is one plain call as well.
%
%   out = CHAIN4_ROLLOUT_PARALLEL(..., workers, connections), in Octave,
%   spreads WORKERS chunks over the servers of a parallel-package cluster:
%   CONNECTIONS is what pconnect returned.  Each server is first told to
%   add the folders of chain4_rollout_many and of this function (and its
%   private helpers) on the caller to its path, so the servers must see the
%   same installation at the same paths (a shared file system, or the same
%   package installed at the same prefix on every machine).
%
%   The output is one column, as from chain4_rollout_many:
%     T not within 0.001 of 1: 12 values per sample (final state, passive
%       torques), so reshape(out, 12, []) is 12 x N;
%     T within 0.001 of 1 (0.999 < T < 1.001): 4 values per sample, the
%       last accelerations, so reshape(out, 4, []) is 4 x N.
%   Reshape with the sample count, which cannot go wrong in either mode:
%     N = size(states, 2);  per_sample = reshape(out, [], N);
%
%   Errors.  The inputs are checked here, in the caller, before any worker
%   starts: a bad input raises chain4_rollout_many's own error (identifier
%   chain4_rollout_many:mnemonic, for example chain4_rollout_many:notDouble),
%   and so does a module error inside a worker, with its identifier and
%   message.  Samples are the module's: sample j is elements 8j-7..8j of
%   states and 4j-3..4j of torques, N = size(states, 2).  A warning of the
%   module's calls in the workers (chain4_rollout_many:noSubsteps, say) is
%   raised once here, as one plain call would raise it.
%
%   Memory.  Before any worker starts, the whole batch as it will run is
%   checked against what this process can still get, read at each call:
%   the free memory (MemAvailable + free swap), each memory cgroup's limit
%   minus its usage (the process's groups and their ancestors), and the
%   address-space and data limits minus what is mapped; a source that
%   cannot be read is skipped.  The workers run on this machine and in
%   these groups, so their memory adds to the caller's.  Counted, with
%   v = 12 or 4 values a sample and 8 bytes a value:
%     Octave workers: the caller holds the inputs, the output (N*v values)
%       and one chunk's output on its way in; each worker its chunk's
%       samples (12 values a sample) and its output twice (the module's
%       and Octave's copy on return).
%     cluster and MATLAB: the caller holds the inputs, the chunks' samples,
%       their outputs and their concatenation (the servers' memory is
%       theirs and not checked here); MATLAB workers their chunk's samples
%       and output.
%   A batch that does not fit raises chain4_rollout_parallel:tooLarge,
%   naming the limit that bounds it and by how much; nothing has run then.
%
%   Ctrl-C.  With local Octave workers, Ctrl-C (at a terminal, where every
%   process of the session gets it, or SIGINT sent to this process alone)
%   ends the call within a fraction of a second with the catchable error
%   chain4_rollout_parallel:interrupted: every worker of the call has been
%   killed and reaped by then, and the next call of the session runs as
%   any other.  The workers never write to the terminal.
%   In cluster mode, Ctrl-C raises chain4_rollout_parallel:interrupted as
%   well, and the parallel package closes the connections on its way out;
%   what cannot be stopped from here is the servers' work: each server
%   finishes the chunk it is computing (then finds its connection closed).
%   CONNECTIONS is unusable afterwards: pconnect again.
%
%   A call costs a fixed time: forking each worker (more for a session
%   holding much memory) and collecting the results, so a few large chunks
%   pay off only for large batches, and a chunk per sample is far slower
%   than one call: the README has measured costs and speedups.
%
%   Example:
%     pkg load parallel
%     N = 200000; x = [0.3 1 0.2 2 0.1 3 -0.4 4]';
%     X = repmat(x, 1, N); U = randn(4, N);
%     p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%     out = chain4_rollout_parallel(X, U, 0.1, p{:}, 0.001, 4);
%     isequal(out, chain4_rollout_many(X, U, 0.1, p{:}, 0.001))   % true
%
%   See also CHAIN4_ROLLOUT_MANY, PARCELLFUN, NETCELLFUN, PCONNECT.

if nargin < 10 || nargin > 11
  error('chain4_rollout_parallel:nrhs', ...
        ['chain4_rollout_parallel takes 10 or 11 inputs (states, torques, T, masses, lengths, ' ...
         'inertias, g, damping, dt, workers[, connections]); got %d.'], nargin);
end
if ~(isnumeric(workers) && isreal(workers) && ~issparse(workers) && isscalar(workers) ...
     && workers >= 1 && workers == fix(workers) && isfinite(workers))
  error('chain4_rollout_parallel:workers', ...
        'Input 10 (workers) must be a whole number of at least 1 (a full real scalar); got %s.', ...
        describe(workers));
end
params = {T, masses, lengths, inertias, g, damping};
if nargin < 11
  connections = [];
end
try
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    % Octave's own interrupt, anywhere in the batch, becomes a catchable error.
    out = run_interruptible(@() batch(states, torques, params, dt, workers, connections, nargin == 11));
  else
    out = batch(states, torques, params, dt, workers, connections, nargin == 11);
  end
catch e
  if strcmp(e.identifier, 'chain4_rollout_many:interrupted')
    % The module's own calls here, or a worker's, saw the interrupt first.
    error('chain4_rollout_parallel:interrupted', 'chain4_rollout_parallel: interrupted.');
  end
  rethrow(e);
end
end

function out = batch(states, torques, params, dt, workers, connections, on_cluster)

N = size(states, 2);
W = min(double(workers), N);
if W < 2
  out = chain4_rollout_many(states, torques, params{:}, dt);
  return;
end

% The module checks everything the full call would check, in its order,
% without a sub-step: first the states and the torques, with valid other
% inputs (T = 1 gives the smaller output, 4 values per sample; dt = NaN no
% sub-step, so this costs about a copy of the torques), then T, the
% parameters and dt on no samples; last, one sample without a sub-step
% tells how many values a sample gives.  These calls' own warnings (no
% sub-step runs) are not the batch's: off while they run.
quiet = warning('off', 'chain4_rollout_many:noSubsteps');
restore = onCleanup(@() warning(quiet));
chain4_rollout_many(states, torques, 1, zeros(4, 1), zeros(4, 1), zeros(4, 1), 0, zeros(4, 1), NaN);
chain4_rollout_many(zeros(8, 0), zeros(4, 0), params{:}, dt);
v = numel(chain4_rollout_many(zeros(8, 1), zeros(4, 1), params{:}, NaN));
clear restore

% Chunk k is samples edges(k)+1..edges(k+1).
edges = round(linspace(0, N, W + 1));
largest = max(diff(edges));
d = 8;
held = d * (numel(states) + numel(torques));
is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if on_cluster
  if ~is_octave
    error('chain4_rollout_parallel:connections', ...
          'Input 11 (connections) is a cluster connection of Octave''s parallel package; MATLAB has none.');
  end
  require_fits(N, W, held + d * (12 * N + 2 * v * N), 0);
  load_parallel_package();
  [Xc, Uc] = split(states, torques, edges);
  here = fileparts(mfilename('fullpath'));
  dirs = strjoin({fileparts(which('chain4_rollout_many')), here, fullfile(here, 'private')}, pathsep);
  [outs, errs, warns] = rollout_cluster(connections, dirs, Xc, Uc, params, dt);
elseif is_octave && load_parallel_package()
  require_fits(N, W, held + d * v * (N + largest), d * (12 + 2 * v) * largest);
  [out, warns] = rollout_forked(states, torques, params, dt, edges, v);
  raise_warnings(warns);
  return;
elseif ~is_octave && license('test', 'Distrib_Computing_Toolbox') && exist('parpool', 'file') == 2
  require_fits(N, W, held + d * (12 * N + 2 * v * N), d * (12 + v) * largest);
  [Xc, Uc] = split(states, torques, edges);
  outs = cell(1, W); errs = cell(1, W); warns = cell(1, W);
  parfor (k = 1:W, W)
    [outs{k}, errs{k}, warns{k}] = chain4_rollout_chunk(Xc{k}, Uc{k}, params{:}, dt);
  end
else
  out = chain4_rollout_many(states, torques, params{:}, dt);
  return;
end

for k = 1:W
  if ~isempty(errs{k})
    error(errs{k});
  end
end
raise_warnings([warns{:}]);
out = vertcat(outs{:});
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

function require_fits(N, W, caller, worker)
% chain4_rollout_parallel:tooLarge unless the caller's bytes plus W
% workers' (each at most WORKER bytes) fit in what this process can get.
[shared, own] = memory_left();
total = caller + W * worker;
if total > shared.bytes
  bound = shared; need = total;
elseif max(caller, worker) > own.bytes
  bound = own; need = max(caller, worker);
else
  return;
end
error('chain4_rollout_parallel:tooLarge', ...
      ['chain4_rollout_parallel: the batch of N = %d samples on %d workers needs %.0f bytes ' ...
       '(the caller %.0f, each worker up to %.0f), more than the %.0f bytes that %s leaves ' ...
       '(short by %.0f bytes).'], ...
      N, W, need, caller, worker, bound.bytes, bound.source, need - bound.bytes);
end

function raise_warnings(warns)
% Each distinct warning of the workers' calls, once.
seen = {};
for k = 1:numel(warns)
  w = warns(k);
  if ~any(strcmp(seen, w.identifier))
    seen{end + 1} = w.identifier; %#ok<AGROW>
    warning(w.identifier, '%s', w.message);
  end
end
end

function ok = load_parallel_package()
% True when the parallel package's functions are there, after loading the
% package if it is installed.
ok = exist('parcellfun', 'file') ~= 0;
if ~ok
  try
    pkg('load', 'parallel');
    ok = exist('parcellfun', 'file') ~= 0;
  catch
    ok = false;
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
