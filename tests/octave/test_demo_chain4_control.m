% demo_chain4_control plans the swing-up, hands it to the LQR, which holds
% the chain upright, steers the perturbed starts back and draws its two
% pictures headless.
addpath(fullfile(fileparts(fileparts(fileparts(mfilename('fullpath')))), 'toolbox'));
out = tempname();
r = demo_chain4_control(out);
assert(r.cost(end) < r.cost(1) / 2, 'the mean sequence''s cost went from %g to %g', r.cost(1), r.cost(end));
assert(r.handover >= 1 && r.handover <= size(r.plan, 2));
assert(max(abs(r.caught(1:2:8, end))) < 0.01 && max(abs(r.caught(2:2:8, end))) < 0.05, ...
       'not caught: %s', mat2str(r.caught(:, end)', 3));
assert(r.radius < 1, 'closed-loop spectral radius %g', r.radius);
assert(max(abs(r.qdd0)) < 1e-12, 'upright is no equilibrium: %s', mat2str(r.qdd0', 3));
assert(max(max(abs(r.starts(:, end, :)))) < 1e-2, 'a perturbed start did not come back');
want = {'chain4_swingup.png', 'chain4_lqr.png'};
assert(numel(r.files) == numel(want));
for k = 1:numel(want)
  assert(strcmp(r.files{k}, fullfile(out, want{k})), 'file %d: %s', k, r.files{k});
  info = imfinfo(r.files{k});
  assert(info.Width == 1200 && info.Height >= 600, '%s is %d x %d', want{k}, info.Width, info.Height);
end
assert(isempty(get(0, 'children')), 'a figure was left open');
confirm_recursive_rmdir(false, 'local');
rmdir(out, 's');
