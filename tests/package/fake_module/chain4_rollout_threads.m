function [out, threads, sincos] = chain4_rollout_threads(states, varargin)
% Stands in for the threaded module where a chunk must fail or warn on a
% server: calls on two samples fail as the module fails, calls on three
% samples warn, every call returns zeros otherwise; the same build report
% on every machine.
if size(states, 2) == 2
  error('chain4_rollout_threads:fromWorker', 'chain4_rollout_threads: chunk of %d samples refused.', size(states, 2));
end
if size(states, 2) == 3
  warning('chain4_rollout_threads:noSubsteps', 'chain4_rollout_threads: chunk of %d samples warned.', size(states, 2));
end
out = zeros(12 * size(states, 2), 1);
threads = 1;
sincos = [1 2 36];
end
