% An output the host cannot allocate although the memory check let the call
% through (here: a call too small to be checked, in a process whose
% address-space limit leaves almost nothing) fails with the module's own
% outOfMemory, not with Octave's error that names no module; the session
% goes on.  The soft limit is lowered and raised again on this process
% alone with prlimit(1).
mapped = @() 1024 * str2double(regexp(fileread('/proc/self/status'), 'VmSize:\s*(\d+)', ...
                                       'tokens', 'once'){1});
limit = @(value) system(sprintf('prlimit --pid %d --as=%s: >/dev/null', getpid(), value));
% 4 MB and 4.8 MB outputs, counted twice for Octave's copy: below the size
% from which the check reads the limits.
% The inputs are made before the limit is lowered.
X = zeros(8, 5e4); U = zeros(4, 5e4);
calls = {@() attractor_rollout(0, 0, 1, 0, 25, 6, 0, 1, 1, 0.001, 5e5), 'attractor_rollout'; ...
         @() chain4_rollout_many(X, U, 2, 1:4, 1:4, 1:4, 10, 1:4, 1), 'chain4_rollout_many'};
for k = 1:rows(calls)
  caught = '';
  assert(limit(sprintf('%d', mapped() + 2 * 2^20)) == 0, 'prlimit failed');
  try
    y = calls{k, 1}();
  catch err
    caught = err;
  end
  limit('unlimited');
  clear y;
  assert(~isempty(caught), [calls{k, 2} ' did not fail under the limit']);
  assert(strcmp(caught.identifier, [calls{k, 2} ':outOfMemory']), ...
         '%s: [%s] %s', calls{k, 2}, caught.identifier, caught.message);
  assert(~isempty(regexp(caught.message, 'could not be allocated: the process has no memory left', 'once')), ...
         caught.message);
end
assert(isequal(nthargout(2, @attractor_rollout, 0, 0, 0, 0, 1, 1, [100 200 300], 1, 1, 1, 6), ...
               [0 100 100 -200 0 0]));
