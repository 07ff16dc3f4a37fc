function [outs, errs, warns] = rollout_cluster(connections, dirs, Xc, Uc, params, dt)
%ROLLOUT_CLUSTER  The chunks Xc, Uc of a batch on a parallel-package cluster (Octave).
%   [outs, errs, warns] = ROLLOUT_CLUSTER(connections, dirs, Xc, Uc, params, dt)
%   adds DIRS to each server's path, then runs chain4_rollout_chunk on each
%   chunk with netcellfun: the chunks' outputs, module errors and warnings,
%   one cell each per chunk.  An interrupt (Ctrl-C) becomes the catchable
%   error chain4_rollout_parallel:interrupted; netcellfun itself closes the
%   connections on its way out, and the servers finish the chunks they are
%   computing.

chunk = @(x, u) chain4_rollout_chunk(x, u, params{:}, dt);
[outs, errs, warns] = run_interruptible( ...
    @() on_servers(connections, dirs, chunk, Xc, Uc), ...
    'chain4_rollout_parallel: interrupted (the cluster''s connections are closed).');
end

function [outs, errs, warns] = on_servers(connections, dirs, chunk, Xc, Uc)
for k = 2:numel(connections)      % element 1 is this machine
  % With an output rfeval waits for the result; without one the result
  % stays in the channel and netcellfun would take it for a chunk's.
  added = rfeval(@addpath, dirs, 0, [], connections(k)); %#ok<NASGU>
end
[outs, errs, warns] = netcellfun(connections, chunk, Xc, Uc, 'UniformOutput', false);
end
