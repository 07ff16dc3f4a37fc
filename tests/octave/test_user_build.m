% The users' build script compiles every module with the project's flags:
% each module it builds gives the very bits of its CMake-built twin on the
% valid calls of valid_calls.m.  It creates a missing output folder, prints
% the addpath line with the folder's absolute path, and leaves the
% compiler flag variables as it found them.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', '..', 'toolbox'));
calls = valid_calls();
results = cell(numel(calls), 2);
for k = 1:numel(calls)
  results{k, 1} = cell(1, calls(k).nargout);
  [results{k, 1}{:}] = feval(calls(k).name, calls(k).args{:});
end

top = tempname();
outdir = fullfile(top, 'not', 'yet');
% The variables through which mkoctfile takes compiler flags, as a user
% may have set them.
flag_variables = {'CXXFLAGS', 'XTRA_CXXFLAGS', 'CPPFLAGS', 'LDFLAGS', 'OCT_LINK_OPTS', 'CFLAGS', 'XTRA_CFLAGS'};
for k = 1:numel(flag_variables)
  setenv(flag_variables{k}, ['-DUSER_' flag_variables{k}]);
end
log = evalc('built = build_chain_modules(outdir);');
for k = 1:numel(flag_variables)
  assert(strcmp(getenv(flag_variables{k}), ['-DUSER_' flag_variables{k}]), '%s: %s', ...
         flag_variables{k}, getenv(flag_variables{k}));
end
assert(strcmp(built, outdir) && exist(outdir, 'dir') == 7);
assert(~isempty(strfind(log, sprintf('addpath(''%s'');', outdir))), log);
addpath(outdir);
for k = 1:numel(calls)
  name = calls(k).name;
  assert(strncmp(which(name), outdir, numel(outdir)), which(name));
  assert(exist(fullfile(outdir, [name '.m']), 'file') == 2, name);
  results{k, 2} = cell(1, calls(k).nargout);
  [results{k, 2}{:}] = feval(name, calls(k).args{:});
  for j = 1:calls(k).nargout
    assert(isequal(size(results{k, 1}{j}), size(results{k, 2}{j})), '%s output %d', name, j);
    assert(isequal(num2hex(results{k, 1}{j}(:)), num2hex(results{k, 2}{j}(:))), '%s output %d', name, j);
  end
end
rmpath(outdir);
confirm_recursive_rmdir(false);
rmdir(top, 's');
