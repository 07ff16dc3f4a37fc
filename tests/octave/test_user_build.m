% The users' build script compiles every module with the project's flags:
% each of the five modules it builds gives the very bits of its CMake-built
% twin on one call.  It creates a missing output folder, prints the addpath
% line with the folder's absolute path, and leaves CXXFLAGS as it found it.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', '..', 'toolbox'));
x4 = [0.3 1 0.2 2 0.1 3 -0.4 4]; m4 = [4 3 2 1]; l4 = [2 2 2 2]; I4 = [1 2 3 4]; d4 = [1 2 3 4];
x2 = [-2.9 0.6 0.35 -0.4]; tau2 = [0.7 -0.3]; m2 = [2.1 0.9]; l2 = [0.7 1.3]; I2 = [0.05 0.03];
d2 = [0.2 0.15];
calls = {
  'chain4_dynamics_terms', 2, {x4, m4, l4, I4, 10, d4}
  'chain4_rollout_many', 1, {[x4' -x4'], [1 0; -1 2; 0.5 0; 0 -1], 0.05, m4, l4, I4, 10, d4, 0.001}
  'chain2_linearize', 3, {x2, tau2, m2, l2, I2, 9.81, d2}
  'chain2_rollout', 1, {x2, tau2, 0.3, m2, l2, I2, 9.81, d2, 0.01, [0.3 0.2 0.4 -0.1], [30 0.7 20 0.4]}
  'attractor_rollout', 3, {[0; 1], [0; 0], [1; -0.5], [0; 0.1], 25, 6.25, [1.5 -2 3; 0 1 -1], [50; 0], 1, 0.01, 6}
};
results = cell(size(calls, 1), 2);
for k = 1:size(calls, 1)
  results{k, 1} = cell(1, calls{k, 2});
  [results{k, 1}{:}] = feval(calls{k, 1}, calls{k, 3}{:});
end

top = tempname();
outdir = fullfile(top, 'not', 'yet');
setenv('CXXFLAGS', '-DUSER_FLAGS');
log = evalc('built = build_chain_modules(outdir);');
assert(strcmp(getenv('CXXFLAGS'), '-DUSER_FLAGS'), getenv('CXXFLAGS'));
assert(strcmp(built, outdir) && exist(outdir, 'dir') == 7);
assert(~isempty(strfind(log, sprintf('addpath(''%s'');', outdir))), log);
addpath(outdir);
for k = 1:size(calls, 1)
  name = calls{k, 1};
  assert(strncmp(which(name), outdir, numel(outdir)), which(name));
  assert(exist(fullfile(outdir, [name '.m']), 'file') == 2, name);
  results{k, 2} = cell(1, calls{k, 2});
  [results{k, 2}{:}] = feval(name, calls{k, 3}{:});
  for j = 1:calls{k, 2}
    assert(isequal(size(results{k, 1}{j}), size(results{k, 2}{j})), '%s output %d', name, j);
    assert(isequal(num2hex(results{k, 1}{j}(:)), num2hex(results{k, 2}{j}(:))), '%s output %d', name, j);
  end
end
rmpath(outdir);
confirm_recursive_rmdir(false);
rmdir(top, 's');
