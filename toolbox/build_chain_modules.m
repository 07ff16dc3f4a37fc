function outdir = build_chain_modules(outdir)
%BUILD_CHAIN_MODULES  Compile the pendulum-chain modules from MATLAB or Octave.
%   BUILD_CHAIN_MODULES compiles every module listed in the repository's
%   modules.txt, with its help file beside it, into <repository>/build/user-build,
%   a folder outside the tracked sources, and prints the addpath line to use;
%   BUILD_CHAIN_MODULES(OUTDIR) compiles into OUTDIR instead.  Either folder
%   is created if it does not exist.  outdir = BUILD_CHAIN_MODULES(...)
%   returns the folder's absolute path.
%
%   Results are reproducible to the last bit only without fused
%   multiply-adds, so the compiler is always given -O2 -ffp-contract=off
%   (the CMake build of the project does the same and runs the tests).  In
%   Octave the flags go through the environment variable CXXFLAGS, which is
%   restored afterwards, also when a build fails.

here = fileparts(mfilename('fullpath'));
root = fileparts(here);
if nargin < 1
  outdir = fullfile(root, 'build', 'user-build');
end
if ~exist(outdir, 'dir')
  [ok, msg] = mkdir(outdir);
  if ~ok
    error('build_chain_modules:outdir', 'Cannot create the output folder %s: %s', outdir, msg);
  end
end
outdir = absolute_path(outdir);

[common, modules] = read_module_list(fullfile(root, 'modules.txt'));
% The strict floating-point flags, as the CMake target chain_strict_fp gives them.
flags = '-O2 -ffp-contract=off -std=c++17';
is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if is_octave
  saved = getenv('CXXFLAGS');
  restore = onCleanup(@() setenv('CXXFLAGS', saved));
  setenv('CXXFLAGS', [flags ' -fPIC']);
end

for k = 1:size(modules, 1)
  name = modules{k, 1};
  sources = fullfile(root, [modules{k, 2}, common]);
  fprintf('building %s\n', name);
  if is_octave
    mkoctfile('--mex', '-DMEX_HOST_OCTAVE', ['-I' root], '-o', fullfile(outdir, name), sources{:});
  else
    mex('-R2017b', ['CXXFLAGS=$CXXFLAGS ' flags], ['-I' root], '-outdir', outdir, ...
        '-output', name, sources{:});
  end
  copyfile(fullfile(here, 'help', [name '.m']), outdir);
end
fprintf('The modules are in %s\nTo use them:  addpath(''%s'');\n', outdir, outdir);
if nargout == 0
  clear outdir;
end
end

function [common, modules] = read_module_list(file)
% modules.txt: '#' comments; "common <sources...>" lists the sources every
% module is built from, "module <name> <sources...>" one module.
text = fileread(file);
lines = regexp(text, '\r?\n', 'split');
common = {};
modules = cell(0, 2);
for k = 1:numel(lines)
  fields = regexp(strtrim(lines{k}), '\s+', 'split');
  if isempty(fields{1}) || fields{1}(1) == '#'
    continue;
  end
  switch fields{1}
    case 'common'
      common = [common, fields(2:end)];
    case 'module'
      modules(end + 1, :) = {fields{2}, fields(3:end)};
    otherwise
      error('build_chain_modules:moduleList', '%s line %d: unknown kind ''%s''.', file, k, fields{1});
  end
end
end

function p = absolute_path(p)
% The folder as an absolute path, so the printed addpath line survives a cd.
old = cd(p);
p = pwd();
cd(old);
end
