% chain_positions: theta1 = pi + q1 from straight down, later joints
% relative, base at the origin, gravity towards -y.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', '..', 'toolbox'));
near = @(a, b) max(abs(a(:) - b(:))) < 1e-12;

% {state, lengths, x, y}: upright, hanging, first link horizontal with
% the second bent back up, and chain2_rollout's 6 x 1 result (rows past
% 2n ignored).
cases = {
  {zeros(8, 1), [1 2 3 4], [0 0 0 0 0]', [0 1 3 6 10]'}
  {[-pi 0 0 0]', [1 1], [0 0 0]', [0 -1 -2]'}
  {[-pi/2 5 pi/2 -5]', [2 1], [0 2 2]', [0 0 1]'}
  {[-pi 0 pi/2 0 7 7]', [1 1], [0 0 1]', [0 -1 -1]'}
};
for k = 1:numel(cases)
  [s, l, xe, ye] = cases{k}{:};
  [x, y] = chain_positions(s, l);
  assert(near(x, xe) && near(y, ye), 'case %d', k);
end

% Several states at once: one column each.
[x, y] = chain_positions([zeros(4, 1), [-pi 0 0 0]'], [1 1]);
assert(near(x, zeros(3, 2)) && near(y, [0 0; 1 -1; 2 -2]));

expect_error(@() chain_positions(zeros(7, 1), [1 1 1 1]), 'chain_positions:states', 'at least 8 rows');
expect_error(@() chain_positions(zeros(8, 1)), 'chain_positions:nrhs', 'got 1');
