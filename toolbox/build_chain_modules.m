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

[modules, platform] = read_module_list(fullfile(root, 'modules.txt'));
% The strict floating-point flags, as the CMake target chain_strict_fp gives them.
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

function [modules, common] = read_module_list(file)
%READ_MODULE_LIST  The modules and their sources from modules.txt: MODULES
%   has one row {name, {sources}} per 'module' line, COMMON the sources of
%   the 'common' line; paths relative to the repository root.
text = fileread(file);
lines = regexp(text, '\r?\n', 'split');
modules = cell(0, 2);
common = {};
for k = 1:numel(lines)
  fields = regexp(strtrim(lines{k}), '\s+', 'split');
  if isempty(fields{1}) || fields{1}(1) == '#', continue; end
  switch fields{1}
    case 'common'
      common = [common, fields(2:end)];
    case 'module'
      modules(end + 1, :) = {fields{2}, fields(3:end)};
    otherwise
      error('build_chain_modules:moduleList', '%s line %d: unknown kind "%s"', file, k, fields{1});
  end
end
end
