function [x, y] = chain_positions(states, lengths)
%CHAIN_POSITIONS  Joint positions of planar chain states, for plotting.
%   [x, y] = CHAIN_POSITIONS(states, lengths) returns the positions of the
%   base, of every joint and of the tip of an n-link chain, n = numel(lengths),
%   for each column of states.  x and y are (n+1) x N: row 1 is the base at
%   the origin, row k+1 the end of link k.  Gravity pulls towards -y.
%
%   states    2n x N, one state q1, qd1, q2, qd2, ... per column, as the
%             chain modules take and return them: rows past 2n are ignored,
%             so chain2_rollout's 6 x 1 result and the 12 x N state-mode
%             result S = reshape(chain4_rollout_many(...), [], N) can be
%             passed as they are (chain4_rollout_many itself reads a
%             12 x N S 8 values at a time, rows 9 to 12 included, and
%             warns: roll on from S(1:8, :))
%   lengths   the n link lengths
%
%   The first link's absolute angle is theta1 = pi + q1, measured
%   counter-clockwise from straight down: q1 = 0 is the upright link,
%   q1 = -pi the hanging one.  The angle of joint k > 1 is relative to
%   link k-1, so link k points at theta1 + q2 + ... + qk.
%
%   Example (the four-link chain upright and hanging):
%     [x, y] = chain_positions([zeros(8, 1), [-pi; zeros(7, 1)]], [2 2 2 2]);
%     plot(x, y, 'o-'); axis equal
%
%   See also CHAIN4_ROLLOUT_MANY, CHAIN2_ROLLOUT.

if nargin ~= 2
  error('chain_positions:nrhs', 'chain_positions takes 2 inputs (states, lengths); got %d.', nargin);
end
n = numel(lengths);
if ~isnumeric(states) || ~isreal(states) || size(states, 1) < 2 * n
  error('chain_positions:states', ...
        'Input 1 (states) must be a real array with at least %d rows (2 per link), one column per state; got %s %s.', ...
        2 * n, mat2str(size(states)), class(states));
end
% Absolute angle of link k: theta1 + q2 + ... + qk = pi + q1 + ... + qk.
angles = pi + cumsum(double(states(1:2:2 * n, :)), 1);
len = double(lengths(:));
N = size(states, 2);
x = [zeros(1, N); cumsum(len .* sin(angles), 1)];
y = [zeros(1, N); cumsum(-len .* cos(angles), 1)];
end

%!test
%! % Upright (q1 = 0) and hanging (q1 = -pi) four-link chains: joints on the
%! % vertical through the base, 2 m apart.
%! [x, y] = chain_positions([zeros(8, 1), [-pi; zeros(7, 1)]], [2 2 2 2]);
%! assert(y, [0 0; 2 -2; 4 -4; 6 -6; 8 -8], 1e-14);
%! assert(x, zeros(5, 2), 1e-14);
%!test
%! % Positive angles turn counter-clockwise: q1 = -pi/2 points link 1 along
%! % +x; joint 2's angle adds to link 1's.  Rows past 2n are ignored.
%! [x, y] = chain_positions([-pi/2; 5; pi/2; 7; 0; 0], [1 2]);
%! assert([x y], [0 0; 1 0; 1 2], 1e-14);
%! [x, y] = chain_positions([-pi; 0; pi/2; 0], [1 2]);
%! assert([x y], [0 0; 0 -1; 2 -1], 1e-14);
%!error id=chain_positions:states chain_positions(zeros(7, 1), [1 1 1 1])
%!error id=chain_positions:nrhs chain_positions(zeros(4, 1))
%!demo
%! % A two-link chain released from a tilted pose, drawn every 0.1 s for
%! % 1.5 s (chain2_rollout, no joint limits), coloured by time.
%! p = {[1 1], [1 1], [0.1 0.1], 9.81, [0.05 0.05]};
%! s = [-pi + 1.2; 0; 0.5; 0]; t = 0:0.1:1.5;
%! for k = 2:numel(t)
%!   y = chain2_rollout(s(:, k-1), [0 0], 0.1, p{:}, 0.001, [], []); s(:, k) = y(1:4);
%! end
%! [x, y] = chain_positions(s, [1 1]);
%! figure; colours = viridis(numel(t)); hold on;
%! for k = 1:numel(t)
%!   plot(x(:, k), y(:, k), '-o', 'color', colours(k, :), 'linewidth', 1.5);
%! end
%! axis equal; axis([-2.4 2.4 -2.4 0.4]); grid on;
%! colormap(colours); caxis([0 t(end)]); c = colorbar(); ylabel(c, 'time (s)');
%! xlabel('x (m)'); ylabel('y (m), gravity towards -y');
%! title('chain_positions: a released two-link chain every 0.1 s', 'interpreter', 'none');
