% Outputs that the process cannot get are refused with tooLarge before
% anything is allocated.  Some of the machine's memory is always in use, so
% outputs as large as all of its memory and swap never fit.  Octave copies
% each output on return, so the outputs count twice.
meminfo = fileread('/proc/meminfo');
kb = @(name) str2double(regexp(meminfo, [name ':\s*(\d+) kB'], 'tokens', 'once'){1});
machine = (kb('MemTotal') + kb('SwapTotal')) * 1024;
f = @(K) attractor_rollout(0, 0, 1, 0, 25, 6, 0, 1, 1, 0.001, K);
% Inputs: six doubles.  One output: Y and its copy, one velocity column.
K = floor((machine - 8) / 16);
if K <= 2^31 - 1
  expect_error(@() f(K), 'attractor_rollout:tooLarge', ...
               sprintf('needs %d bytes, %d of them beyond its inputs (the outputs counted twice', ...
                       56 + 16 * K, 8 + 16 * K));
end
% Three outputs and their copies.
K = floor(machine / 48);
try
  [Y, Yd, Z] = f(K);
  error('test:none', 'three outputs for K = %d were not refused', K);
catch err
  assert(strcmp(err.identifier, 'attractor_rollout:tooLarge'), err.message);
  assert(~isempty(strfind(err.message, sprintf('needs %d bytes, %d of them beyond its inputs', ...
                                               48 + 48 * K, 48 * K))), err.message);
  assert(~isempty(regexp(err.message, '; (free memory and swap|the memory cgroup .*|the address-space limit|the data limit) leave', 'once')), err.message);
  assert(~isempty(regexp(err.message, ': \d+ bytes short\.$', 'once')), err.message);
end
% The session goes on.
assert(isequal(nthargout(2, @attractor_rollout, 0, 0, 0, 0, 1, 1, [100 200 300], 1, 1, 1, 6), ...
               [0 100 100 -200 0 0]));
