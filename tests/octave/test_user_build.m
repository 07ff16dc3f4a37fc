% The users' build script compiles every module with the project's flags:
% the modules it builds give the very bits of the CMake-built ones.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', '..', 'toolbox'));
x = [0.3 1 0.2 2 0.1 3 -0.4 4]; m = [4 3 2 1]; l = [2 2 2 2]; I = [1 2 3 4]; d = [1 2 3 4];
[M0, h0] = chain4_dynamics_terms(x, m, l, I, 10, d);

outdir = tempname();
mkdir(outdir);
build_chain_modules(outdir);
addpath(outdir);
assert(strncmp(which('chain4_dynamics_terms'), outdir, numel(outdir)), which('chain4_dynamics_terms'));
assert(exist(fullfile(outdir, 'chain4_dynamics_terms.m'), 'file') == 2);

[M1, h1] = chain4_dynamics_terms(x, m, l, I, 10, d);
assert(isequal(num2hex(M1(:)), num2hex(M0(:))) && isequal(num2hex(h1), num2hex(h0)));
rmpath(outdir);
confirm_recursive_rmdir(false);
rmdir(outdir, 's');
