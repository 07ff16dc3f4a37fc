function files = draw_chain_pictures(outdir)
%DRAW_CHAIN_PICTURES  Draw the pictures of the README into PNG files.
%   files = DRAW_CHAIN_PICTURES(outdir) draws, without showing a window,
%     chain4_batch.png      the four-link chain at its start state and at its
%                           final states after 2 s under random torques
%     chain2_limits.png     the two-link chain's angles over 3 s, with and
%                           without soft joint limits
%     attractor.png         a movement primitive's positions and velocities
%                           over time against its goal
%   into the folder outdir (created if need be) and returns their paths.
%   Needs the compiled modules on the path; in Octave without a display it
%   draws with gnuplot.
%
%   See also CHAIN_POSITIONS, CHAIN4_ROLLOUT_MANY, CHAIN2_ROLLOUT, ATTRACTOR_ROLLOUT.

if nargin < 1
  error('draw_chain_pictures:nrhs', 'draw_chain_pictures takes 1 input (the output folder); got 0.');
end
if ~exist(outdir, 'dir')
  mkdir(outdir);
end
if exist('OCTAVE_VERSION', 'builtin') ~= 0 && isempty(getenv('DISPLAY')) ...
   && any(strcmp(available_graphics_toolkits(), 'gnuplot'))
  warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');
end
files = {fullfile(outdir, 'chain4_batch.png'), fullfile(outdir, 'chain2_limits.png'), ...
         fullfile(outdir, 'attractor.png')};
draw_chain4_batch(files{1});
draw_chain2_limits(files{2});
draw_attractor(files{3});
end

function fig = new_figure()
fig = figure('visible', 'off', 'position', [0 0 640 400]);
end

function save_figure(fig, file)
print(fig, file, '-dpng', '-r72');
close(fig);
end

function draw_chain4_batch(file)
% Eight chains from one start state, each under its own constant torques.
m = [4 3 2 1]; l = [1 1 1 1]; I = [0.3 0.3 0.3 0.3]; g = 9.81; d = [0.5 0.5 0.5 0.5];
N = 8;
x0 = [-pi + 0.4; 0; 0.3; 0; 0.2; 0; 0.1; 0];
rand('seed', 7);
U = 40 * (rand(4, N) - 0.5);
out = chain4_rollout_many(repmat(x0, 1, N), U, 2, m, l, I, g, d, 0.001);
final = reshape(out, 12, N);            % T = 2: state mode, 12 values per sample
[xs, ys] = chain_positions(x0, l);
[xf, yf] = chain_positions(final, l);
fig = new_figure();
hold on;
plot(xs, ys, '-o', 'color', [0.6 0.6 0.6], 'linewidth', 6);
colours = lines(N);
for j = 1:N
  plot(xf(:, j), yf(:, j), '-o', 'color', colours(j, :), 'linewidth', 1.5);
end
plot(0, 0, 'ks', 'markersize', 10, 'markerfacecolor', 'k');
axis equal; axis([-4.2 4.2 -4.2 4.2]); grid on;
title('chain4_rollout_many: start state (thick grey), 8 final states after 2 s under random torques', 'interpreter', 'none');
xlabel('x (m)'); ylabel('y (m), gravity towards -y');
save_figure(fig, file);
end

function draw_chain2_limits(file)
% The same chain and torques, free and with soft limits; the trajectory
% is sampled every 0.05 s by rolling on from the last sample.
m = [2.1 0.9]; l = [0.7 1.3]; I = [0.05 0.03]; g = 9.81; d = [0.2 0.15];
x0 = [-2.9 0.6 0.35 -0.4]; tau = [0.7 -0.3];
limits = [0.15 0 0.2 0]; gains = [60 2 40 1];
h = 0.05; K = 60;                        % never T within 0.001 of 1
t = (0:K) * h;
free = zeros(4, K + 1); held = zeros(4, K + 1);
free(:, 1) = x0'; held(:, 1) = x0';
for k = 1:K
  y = chain2_rollout(free(:, k), tau, h, m, l, I, g, d, 0.001, [], []);
  free(:, k + 1) = y(1:4);
  y = chain2_rollout(held(:, k), tau, h, m, l, I, g, d, 0.001, limits, gains);
  held(:, k + 1) = y(1:4);
end
fig = new_figure();
subplot(2, 1, 1); hold on;
plot(t, pi + free(1, :), 'b-', t, pi + held(1, :), 'r-', 'linewidth', 1.5);
plot(t([1 end]), limits(1) * [1 1], 'k--', t([1 end]), -limits(1) * [1 1], 'k--', 'linewidth', 2);
ylabel('\theta_1 = \pi + q_1');
legend('free', 'soft limits', 'limit \pm L_1', 'location', 'northeastoutside');
title('chain2_rollout: the two-link chain with and without soft joint limits', 'interpreter', 'none');
subplot(2, 1, 2); hold on;
plot(t, free(3, :), 'b-', t, held(3, :), 'r-', 'linewidth', 1.5);
plot(t([1 end]), limits(3) * [1 1], 'k--', t([1 end]), -limits(3) * [1 1], 'k--', 'linewidth', 2);
ylabel('q_2'); xlabel('time (s)');
legend('free', 'soft limits', 'limit \pm L_3', 'location', 'northeastoutside');
save_figure(fig, file);
end

function draw_attractor(file)
% Two dimensions from the start to the goal in 1 s, a forcing bump in the
% first during the first half.
dt = 0.01; K = 101; t = (0:K-1) * dt; tf = t(1:K-1);
y0 = [0; 1]; yd0 = [0; 0]; goal = [1; -0.5]; gd = [0; 0];
F = [exp(-((tf - 0.25) / 0.1) .^ 2) .* (tf < 0.5); zeros(1, K - 1)];
[Y, Yd] = attractor_rollout(y0, yd0, goal, gd, 25, 6.25, F, [50; 0], 1, dt, K);
fig = new_figure();
subplot(2, 1, 1); hold on;
plot(t, Y(1, :), 'b-', t, Y(2, :), 'r-', 'linewidth', 1.5);
plot(t([1 end]), goal(1) * [1 1], 'b--', t([1 end]), goal(2) * [1 1], 'r--');
ylabel('position'); ylim([-0.8 1.4]);
legend('y_1 (forced)', 'y_2', 'goal 1', 'goal 2', 'location', 'northeastoutside');
title('attractor_rollout: positions and velocities against the goal', 'interpreter', 'none');
subplot(2, 1, 2);
plot(t, Yd(1, :), 'b-', t, Yd(2, :), 'r-', 'linewidth', 1.5);
hold on; plot(t([1 end]), [0 0], 'k:');
ylabel('velocity'); xlabel('time (s)');
legend('yd_1 (forced)', 'yd_2', 'zero', 'location', 'northeastoutside');
save_figure(fig, file);
end
