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
%   multiply-adds, so the compiler is always given the flags of modules.txt
%   (-ffp-contract=off among them) and no other, as the CMake build of the
%   project, which runs the tests, is too.  In Octave the flags go through
%   the environment variable CXXFLAGS, and the variables through which
%   mkoctfile adds Octave's own build flags are blanked; all of them are
%   restored afterwards, also when a build fails.  In MATLAB they are mex's
%   CXXOPTIMFLAGS, the last flags on its compile line, with -R2017b
%   (-largeArrayDims before R2018a) and -lut.
%   The Octave package's build (pkg install) runs this function.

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

[flags, platform, modules] = read_module_list(fullfile(root, 'modules.txt'));
is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if is_octave
  restore = set_mkoctfile_flags(flags); %#ok<NASGU> restores them when cleared
end

% Every module has its help file: refused before anything is compiled.
for k = 1:size(modules, 1)
  help_file = fullfile(here, 'help', [modules{k, 1} '.m']);
  if ~exist(help_file, 'file')
    error('build_chain_modules:noHelp', 'Module %s (modules.txt) has no help file %s.', ...
          modules{k, 1}, help_file);
  end
end
for k = 1:size(modules, 1)
  name = modules{k, 1};
  sources = fullfile(root, [modules{k, 2}, platform]);
  fprintf('building %s\n', name);
  if is_octave
    mkoctfile('--mex', '-DMEX_HOST_OCTAVE', ['-I' root], '-o', fullfile(outdir, name), sources{:});
  else
    options = matlab_mex_options(flags);
    mex(options{:}, ['-I' root], '-outdir', outdir, '-output', name, sources{:}, '-lut');
  end
  copyfile(fullfile(here, 'help', [name '.m']), outdir);
end
fprintf('The modules are in %s\nTo use them:  addpath(''%s'');\n', outdir, outdir);
if nargout == 0
  clear outdir;
end
end

function [flags, platform, modules] = read_module_list(file)
% modules.txt: '#' comments; "flags <flags...>" the compiler flags,
% "platform <sources...>" the host binding every module is built from,
% "model <group> <sources...>" a group of model sources, "module <name>
% <gateway> <groups...>" one module, "user <files...>" the user functions
% (not built).  modules{k, 2}: the module's gateway and its groups' sources.
text = fileread(file);
lines = regexp(text, '\r?\n', 'split');
flags = '';
platform = {};
groups = struct();
modules = cell(0, 2);
for k = 1:numel(lines)
  fields = regexp(strtrim(lines{k}), '\s+', 'split');
  if isempty(fields{1}) || fields{1}(1) == '#'
    continue;
  end
  switch fields{1}
    case 'flags'
      flags = strjoin([{flags}, fields(2:end)], ' ');
    case 'platform'
      platform = [platform, fields(2:end)];
    case 'model'
      groups.(fields{2}) = fields(3:end);
    case 'module'
      sources = fields(3);
      for g = fields(4:end)
        if ~isfield(groups, g{1})
          error('build_chain_modules:moduleList', '%s line %d: no model group ''%s'' above it.', ...
                file, k, g{1});
        end
        sources = [sources, groups.(g{1})];
      end
      [~, first] = unique(sources, 'first');
      modules(end + 1, :) = {fields{2}, sources(sort(first))};
    case 'user'
    otherwise
      error('build_chain_modules:moduleList', '%s line %d: unknown kind ''%s''.', file, k, fields{1});
  end
end
flags = strtrim(flags);
if isempty(flags) || isempty(modules)
  error('build_chain_modules:moduleList', '%s: a flags line and a module line are needed.', file);
end
% The strict floating-point rule: without it the compiler may fuse
% operations and change results.
words = regexp(flags, '\s+', 'split');
if ~any(strcmp(words, '-ffp-contract=off')) || ~isempty(regexp(flags, 'fast-math|-Ofast', 'once'))
  error('build_chain_modules:moduleList', ...
        '%s: the flags line must hold -ffp-contract=off and no fast-math; it holds "%s".', file, flags);
end
end

function options = matlab_mex_options(flags)
% The large-array interface, which the modules are written for: -R2017b
% from R2018a (MATLAB 9.4) on, -largeArrayDims before, where -R2017b is
% unknown.  mex puts CXXOPTIMFLAGS (by default -O -DNDEBUG) after CXXFLAGS
% and the last -O counts, so the list's flags go there.  libut, which the
% interrupt poll needs, is not among the libraries mex links by itself.
if verLessThan('matlab', '9.4')
  api = '-largeArrayDims';
else
  api = '-R2017b';
end
options = {api, ['CXXOPTIMFLAGS=' flags]};
end

function restore = set_mkoctfile_flags(flags)
% mkoctfile takes its compiler and linker flags from variables that default
% to the flags Octave was built with (-g, -pthread, -fopenmp, hardening
% flags; from Debian 13 on also -flto).  The environment variable of the
% same name replaces each unless it is empty, so a blank clears it.  The C
% compiler builds only mkoctfile's own stub (Octave 11: the MEX library
% version).
names = {'CXXFLAGS', 'XTRA_CXXFLAGS', 'CPPFLAGS', 'LDFLAGS', 'OCT_LINK_OPTS', 'CFLAGS', 'XTRA_CFLAGS'};
values = {[flags ' -fPIC'], ' ', ' ', ' ', ' ', ' ', ' '};
saved = cellfun(@getenv, names, 'UniformOutput', false);
restore = onCleanup(@() cellfun(@setenv, names, saved));
cellfun(@setenv, names, values);
end

function p = absolute_path(p)
% The folder as an absolute path, so the printed addpath line survives a cd.
old = cd(p);
p = pwd();
cd(old);
end
