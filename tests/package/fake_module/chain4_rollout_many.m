function out = chain4_rollout_many(states, varargin)
% Stands in for the module where a chunk must fail or warn inside a worker:
% calls on two samples fail as the module fails, calls on three samples
% warn, every call returns zeros otherwise.
if size(states, 2) == 2
  error('chain4_rollout_many:fromWorker', 'chain4_rollout_many: chunk of %d samples refused.', size(states, 2));
end
if size(states, 2) == 3
  warning('chain4_rollout_many:noSubsteps', 'chain4_rollout_many: chunk of %d samples warned.', size(states, 2));
end
out = zeros(12 * size(states, 2), 1);
end
