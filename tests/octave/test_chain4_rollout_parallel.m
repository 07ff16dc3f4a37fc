% chain4_rollout_parallel on the parallel package's local workers: the bits
% of one module call in every mode and layout, the module's own errors.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', '..', 'toolbox'));
pkg load parallel
p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
rand('seed', 3); randn('seed', 3);
X = [0.3 1 0.2 2 0.1 3 -0.4 4]' + 0.3 * randn(8, 7); U = 5 * randn(4, 7);

% {states, torques, T, dt, workers}: state and acceleration mode, uneven
% chunks, more workers than samples, one worker, no sample, one sample,
% and states laid out 16 x 3 (the module reads samples from the leading
% elements, 8 per sample, N = 3 columns).
cases = {
  {X, U, 0.2, 0.01, 3}
  {X, U, 1, 0.25, 2}
  {X, U, 0.2, 0.01, 20}
  {X, U, 0.2, 0.01, 1}
  {zeros(8, 0), zeros(4, 0), 0.2, 0.01, 4}
  {X(:, 1), U(:, 1), 0.2, 0.01, 4}
  {reshape(X(:, 1:6), 16, 3), U(:, 1:3), 0.2, 0.01, 2}
};
for k = 1:numel(cases)
  [x, u, T, dt, w] = cases{k}{:};
  one = chain4_rollout_many(x, u, T, p{:}, dt);
  par = chain4_rollout_parallel(x, u, T, p{:}, dt, w);
  assert(isequal(size(par), size(one)) && isequal(num2hex(par), num2hex(one)), 'case %d', k);
end

% Bad inputs raise the module's errors in the caller; bad worker counts
% and argument counts the function's own.
f = @(varargin) chain4_rollout_parallel(varargin{:});
expect_error(@() f(X, single(U), 0.2, p{:}, 0.01, 2), 'chain4_rollout_many:notDouble', 'torques');
expect_error(@() f(X, U(:, 1:6), 0.2, p{:}, 0.01, 2), 'chain4_rollout_many:tooFewElements', 'torques');
expect_error(@() f(X, U, 0.2, p{1:3}, 1i, p{5}, 0.01, 2), 'chain4_rollout_many:complex', 'g');
expect_error(@() f(X, U, 0.2, p{:}, [], 2), 'chain4_rollout_many:tooFewElements', 'dt');
expect_error(@() f(X, U, 0.2, p{:}, 0.01, 0), 'chain4_rollout_parallel:workers', 'got double 0');
expect_error(@() f(X, U, 0.2, p{:}, 0.01, 2.5), 'chain4_rollout_parallel:workers');
expect_error(@() f(X, U, 0.2, p{:}, 0.01, sparse(2)), 'chain4_rollout_parallel:workers', 'sparse');
expect_error(@() f(X, U, 0.2, p{:}, 0.01), 'chain4_rollout_parallel:nrhs', 'got 9');

% A module error inside a worker reaches the caller with its identifier
% and message.
addpath(fullfile(here, '..', 'package', 'fake_module'));
expect_error(@() f(zeros(8, 4), zeros(4, 4), 0.2, p{:}, 0.01, 2), ...
             'chain4_rollout_many:fromWorker', 'chunk of 2 samples refused');

% A worker's warning reaches the caller once, as a warning: two chunks of
% three samples, each warning, give one.
lastwarn('', '');
[text, out] = evalc('f(zeros(8, 6), zeros(4, 6), 0.2, p{:}, 0.01, 2)');
[msg, id] = lastwarn();
assert(strcmp(id, 'chain4_rollout_many:noSubsteps') && ~isempty(strfind(msg, 'chunk of 3 samples warned')), ...
       'lastwarn: %s (%s)', id, msg);
assert(numel(strfind(text, 'chunk of 3 samples warned')) == 1, 'warnings shown: %s', text);
assert(isequal(out, zeros(72, 1)));
