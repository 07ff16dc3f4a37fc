% chain4_rollout_parallel on threads: the bits of one module call in every
% mode and layout, the errors of the threaded module and its own.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', '..', 'toolbox'));
warning('off', 'chain4_rollout_many:stateRows'); warning('off', 'chain4_rollout_threads:stateRows');
p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
rand('seed', 3); randn('seed', 3);
X = [0.3 1 0.2 2 0.1 3 -0.4 4]' + 0.3 * randn(8, 37); U = 5 * randn(4, 37);
X(2, 9) = NaN; X(1, 30) = -NaN;
% A batch worth many threads (a thread takes at least 32768 sample sub-steps).
B = repmat(X, 1, 541); V = repmat(U, 1, 541);

% {states, torques, T, dt, workers}: state and acceleration mode, uneven
% ranges, more workers than samples, one worker, the CPUs of the process,
% no sample, one sample, states laid out 16 x 3 (the module reads samples
% from the leading elements, 8 per sample, N = 3 columns) and N-D states.
cases = {
  {X, U, 0.2, 0.01, 3}
  {B, V, 0.05, 0.001, 7}
  {B, V, 1, 0.02, 15}
  {B(:, 1:20001), V(:, 1:20001), 0.05, 0.001, []}
  {X, U, 1, 0.25, 2}
  {X, U, 0.2, 0.01, 20}
  {X, U, 0.2, 0.01, 1}
  {X, U, 0.2, 0.01, []}
  {zeros(8, 0), zeros(4, 0), 0.2, 0.01, 4}
  {zeros(8, 2, 0), zeros(4, 0), 1, 0.01, 4}
  {X(:, 1), U(:, 1), 0.2, 0.01, 4}
  {reshape(X(:, 1:6), 16, 3), U(:, 1:3), 0.2, 0.01, 2}
  {reshape(X(:, 1:36), 8, 4, 9), U(:, 1:36), 0.2, 0.01, 4}
};
for k = 1:numel(cases)
  [x, u, T, dt, w] = cases{k}{:};
  one = chain4_rollout_many(x, u, T, p{:}, dt);
  par = chain4_rollout_parallel(x, u, T, p{:}, dt, w);
  assert(isequal(size(par), size(one)) && isequal(num2hex(par), num2hex(one)), 'case %d', k);
end

% Bad inputs raise the threaded module's errors; bad worker counts,
% connections and argument counts the function's own.
f = @(varargin) chain4_rollout_parallel(varargin{:});
expect_error(@() f(X, single(U), 0.2, p{:}, 0.01, 2), 'chain4_rollout_threads:notDouble', 'torques');
expect_error(@() f(X, U(:, 1:6), 0.2, p{:}, 0.01, 2), 'chain4_rollout_threads:tooFewElements', 'torques');
expect_error(@() f(X, U, 0.2, p{1:3}, 1i, p{5}, 0.01, 2), 'chain4_rollout_threads:complex', 'g');
expect_error(@() f(X, U, 0.2, p{:}, [], 2), 'chain4_rollout_threads:tooFewElements', 'dt');
expect_error(@() f(X, U, 0.2, p{:}, 0.01, 0), 'chain4_rollout_parallel:workers', 'got double 0');
expect_error(@() f(X, U, 0.2, p{:}, 0.01, 2.5), 'chain4_rollout_parallel:workers');
expect_error(@() f(X, U, 0.2, p{:}, 0.01, sparse(2)), 'chain4_rollout_parallel:workers', 'sparse');
expect_error(@() f(X, U, 0.2, p{:}, 0.01, 2, struct('host', 'a')), 'chain4_rollout_parallel:connections', 'pconnect');
expect_error(@() f(X, U, 0.2, p{:}, 0.01), 'chain4_rollout_parallel:nrhs', 'got 9');
expect_error(@() f(X, U, 0.2, p{:}, 0.01, 2, [], 1), 'chain4_rollout_parallel:nrhs', 'got 12');

% A batch without sub-steps warns once, as one call does.
lastwarn('', '');
[text, out] = evalc('f(zeros(8, 20), zeros(4, 20), 0.2, p{:}, 0, 4)');
[~, id] = lastwarn();
assert(strcmp(id, 'chain4_rollout_threads:noSubsteps'), 'lastwarn: %s', id);
assert(numel(strfind(text, 'noSubsteps')) + numel(strfind(text, 'no sub-step')) == 1, 'warnings shown: %s', text);
assert(isequal(size(out), [240 1]));
