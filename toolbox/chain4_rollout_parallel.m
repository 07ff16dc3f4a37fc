function out = chain4_rollout_parallel(states, torques, T, masses, lengths, inertias, g, damping, dt, workers, connections)
%CHAIN4_ROLLOUT_PARALLEL  chain4_rollout_many spread over workers or machines.
%   out = CHAIN4_ROLLOUT_PARALLEL(states, torques, T, masses, lengths, inertias, g, damping, dt, workers)
%   returns what CHAIN4_ROLLOUT_MANY returns for the same first nine inputs,
%   bit for bit, computed in WORKERS large chunks of samples (columns) at once:
%     Octave   on the parallel package's local worker processes (parcellfun);
%              the package is loaded if it is installed and not yet loaded
%     MATLAB   with parfor on the Parallel Computing Toolbox's pool, where
%              the toolbox is there
%     neither  in one plain call.
%   WORKERS = 1, or fewer than two samples, is one plain call as well.
%
%   out = CHAIN4_ROLLOUT_PARALLEL(..., workers, connections), in Octave,
%   spreads WORKERS chunks over the servers of a parallel-package cluster:
%   CONNECTIONS is what pconnect returned.  Each server is first told to
%   add the folders of chain4_rollout_many and of this function on the
%   caller to its path, so the servers must see the same installation at
%   the same paths (a shared file system, or the same package installed
%   at the same prefix on every machine).
%
%   The output is one column, as from chain4_rollout_many:
%     T not within 0.001 of 1: 12 values per sample (final state, passive
%       torques), so reshape(out, 12, []) is 12 x N;
%     T within 0.001 of 1 (0.999 < T < 1.001): 4 values per sample, the
%       last accelerations, so reshape(out, 4, []) is 4 x N.
%   Reshape with the sample count, which cannot go wrong in either mode:
%     N = size(states, 2);  per_sample = reshape(out, [], N);
%
%   The inputs are checked here, in the caller, before any worker starts:
%   a bad input raises chain4_rollout_many's own error (identifier
%   chain4_rollout_many:mnemonic, for example chain4_rollout_many:notDouble),
%   and so does a module error inside a worker, with its identifier and
%   message.  Samples are the module's: sample j is elements 8j-7..8j of
%   states and 4j-3..4j of torques, N = size(states, 2).
%
%   A call costs a fixed dispatch and transfer time (about 0.05 s on 2 to 8
%   local workers, measured), so a few large chunks pay off only for large
%   batches, and a chunk per sample is far slower than one call: the
%   README has measured speedups.
%
%   Example:
%     pkg load parallel
%     N = 200000; x = [0.3 1 0.2 2 0.1 3 -0.4 4]';
%     X = repmat(x, 1, N); U = randn(4, N);
%     p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
%     out = chain4_rollout_parallel(X, U, 0.1, p{:}, 0.001, 4);
%     isequal(out, chain4_rollout_many(X, U, 0.1, p{:}, 0.001))   % true
%
%   See also CHAIN4_ROLLOUT_MANY, CHAIN4_ROLLOUT_CHUNK, PARCELLFUN, NETCELLFUN.

if nargin < 10 || nargin > 11
  error('chain4_rollout_parallel:nrhs', ...
        ['chain4_rollout_parallel takes 10 or 11 inputs (states, torques, T, masses, lengths, ' ...
         'inertias, g, damping, dt, workers[, connections]); got %d.'], nargin);
end
if ~(isnumeric(workers) && isreal(workers) && isscalar(workers) && workers >= 1 ...
     && workers == fix(workers) && isfinite(workers))
  error('chain4_rollout_parallel:workers', ...
        'Input 10 (workers) must be a whole number of at least 1; got %s.', describe(workers));
end
params = {T, masses, lengths, inertias, g, damping};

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
% parameters and dt on no samples.
chain4_rollout_many(states, torques, 1, zeros(4, 1), zeros(4, 1), zeros(4, 1), 0, zeros(4, 1), NaN);
chain4_rollout_many(zeros(8, 0), zeros(4, 0), params{:}, dt);

% The samples exactly as the module reads them: leading elements, 8 and 4
% per sample, whatever the arrays' shapes.
X = reshape(states(1:8 * N), 8, N);
U = reshape(torques(1:4 * N), 4, N);
edges = round(linspace(0, N, W + 1));
Xc = cell(1, W); Uc = cell(1, W);
for k = 1:W
  Xc{k} = X(:, edges(k) + 1:edges(k + 1));
  Uc{k} = U(:, edges(k) + 1:edges(k + 1));
end
chunk = @(x, u) chain4_rollout_chunk(x, u, T, masses, lengths, inertias, g, damping, dt);

is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if nargin == 11
  if ~is_octave
    error('chain4_rollout_parallel:connections', ...
          'Input 11 (connections) is a cluster connection of Octave''s parallel package; MATLAB has none.');
  end
  load_parallel_package();
  dirs = [fileparts(which('chain4_rollout_many')) pathsep fileparts(mfilename('fullpath'))];
  for k = 2:numel(connections)      % element 1 is this machine
    % With an output rfeval waits for the result; without one the result
    % stays in the channel and netcellfun would take it for a chunk's.
    done = rfeval(@addpath, dirs, 0, [], connections(k)); %#ok<NASGU>
  end
  [outs, errs] = netcellfun(connections, chunk, Xc, Uc, 'UniformOutput', false);
elseif is_octave && load_parallel_package()
  [outs, errs] = parcellfun(W, chunk, Xc, Uc, 'UniformOutput', false, 'VerboseLevel', 0);
elseif ~is_octave && license('test', 'Distrib_Computing_Toolbox') && exist('parpool', 'file') == 2
  outs = cell(1, W); errs = cell(1, W);
  parfor (k = 1:W, W)
    [outs{k}, errs{k}] = chain4_rollout_chunk(Xc{k}, Uc{k}, T, masses, lengths, inertias, g, damping, dt);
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
out = vertcat(outs{:});
end

function ok = load_parallel_package()
% True when parcellfun is there, after loading the parallel package if it
% is installed.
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
if isnumeric(v) && isscalar(v)
  s = sprintf('%s %g', class(v), v);
else
  s = sprintf('a %s %s', mat2str(size(v)), class(v));
end
end
