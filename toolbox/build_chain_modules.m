function build_chain_modules(outdir)
%BUILD_CHAIN_MODULES  Compile the pendulum-chain modules from MATLAB or Octave.
%   BUILD_CHAIN_MODULES compiles every module, with its help file beside it,
%   into the folder of this file;
%   BUILD_CHAIN_MODULES(OUTDIR) into OUTDIR.  Results are reproducible to
%   the last bit only without fused multiply-adds, so the compiler is
%   always given -O2 -ffp-contract=off.  (The CMake build of the project
%   does the same and also runs the tests.)

here = fileparts(mfilename('fullpath'));
root = fileparts(here);
if nargin < 1, outdir = here; end

modules = {
  'chain4_dynamics_terms', {'gateways/chain4_dynamics_terms.cpp', 'four_link/inverse_model_quad_link.cpp'}
  'chain4_rollout_many', {'gateways/chain4_rollout_many.cpp'}
  'chain2_linearize', {'gateways/chain2_linearize.cpp', 'two_link/forward_model_double_link.cpp'}
  'chain2_rollout', {'gateways/chain2_rollout.cpp', 'two_link/forward_model_double_link.cpp'}
  'attractor_rollout', {'gateways/attractor_rollout.cpp'}
};
platform = {'platform/mex_args.cpp'};
flags = '-O2 -ffp-contract=off -std=c++17';
is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;

for k = 1:size(modules, 1)
  name = modules{k, 1};
  sources = fullfile(root, [modules{k, 2}, platform]);
  fprintf('building %s\n', name);
  if is_octave
    setenv('CXXFLAGS', [flags ' -fPIC']);
    mkoctfile('--mex', '-DMEX_HOST_OCTAVE', ['-I' root], '-o', fullfile(outdir, name), sources{:});
  else
    mex('-R2017b', ['CXXFLAGS=$CXXFLAGS ' flags], ['-I' root], '-outdir', outdir, ...
        '-output', name, sources{:});
  end
  copyfile(fullfile(here, 'help', [name '.m']), outdir);
end
end
