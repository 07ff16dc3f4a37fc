% draw_chain_pictures draws every picture headless, each 1200 pixels wide,
% and returns their paths.
addpath(fullfile(fileparts(fileparts(fileparts(mfilename('fullpath')))), 'toolbox'));
out = tempname();
files = draw_chain_pictures(out);
want = {'conventions.png', 'chain4_batch.png', 'chain2_limits.png', 'attractor.png'};
for k = 1:numel(want)
  assert(strcmp(files{k}, fullfile(out, want{k})), 'file %d: %s', k, files{k});
  info = imfinfo(files{k});
  assert(info.Width == 1200 && info.Height >= 600, '%s is %d x %d', want{k}, info.Width, info.Height);
end
assert(numel(files) == numel(want));
assert(isempty(get(0, 'children')), 'a figure was left open');
confirm_recursive_rmdir(false, 'local');
rmdir(out, 's');
