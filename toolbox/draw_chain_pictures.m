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
%   Each picture is 1200 pixels wide.  Needs the compiled modules and
%   chain_positions on the path; in Octave without a display it draws with
%   gnuplot.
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

function fig = new_figure(height)
% 1200 pixels wide at 100 dpi, with fonts that read at that size.
fig = figure('visible', 'off', 'position', [0 0 1200 height], 'paperunits', 'inches', ...
             'paperposition', [0 0 12 height / 100]);
set(fig, 'defaultaxesfontsize', 15, 'defaulttextfontsize', 15);
end

function place(ax, bottom, height)
% The same plot area in every panel, whatever its legend's width.
set(ax, 'position', [0.09 bottom 0.58 height]);
set(legend(ax), 'fontsize', 13);
end

function save_figure(fig, file)
print(fig, file, '-dpng', '-r100');
close(fig);
end

function band(t, L)
% The edges of the band [-L, L] as one thick grey line object: one legend
% entry, one style, under the curves drawn after it.
plot([t(1) t(end) NaN t(1) t(end)], [L L NaN -L -L], '-', 'color', [0.6 0.6 0.6], 'linewidth', 7);
end

function draw_chain4_batch(file)
% Eight chains from one start state, each under its own constant torques.
m = [4 3 2 1]; l = [1 1 1 1]; I = [0.3 0.3 0.3 0.3]; g = 9.81; d = [0.5 0.5 0.5 0.5];
N = 8;
x0 = [-pi + 0.4; 0; 0.3; 0; 0.2; 0; 0.1; 0];
rand('seed', 7);
U = 40 * (rand(4, N) - 0.5);
out = chain4_rollout_many(repmat(x0, 1, N), U, 2, m, l, I, g, d, 0.001);
final = reshape(out, [], N);            % T = 2: state mode, 12 x N
[xs, ys] = chain_positions(x0, l);
[xf, yf] = chain_positions(final, l);
fig = new_figure(700);
hold on;
colours = lines(N);
plot(xs, ys, '-o', 'color', [0.6 0.6 0.6], 'linewidth', 9, 'markersize', 10);
plot(0, 0, 'ks', 'markersize', 14, 'markerfacecolor', 'k');
for j = 1:N
  plot(xf(:, j), yf(:, j), '-o', 'color', colours(j, :), 'linewidth', 4, 'markersize', 7);
end
% Every joint in view, with a margin; equal scales on both axes.
xs_all = [xf(:); xs(:)]; ys_all = [yf(:); ys(:)];
axis equal; axis([floor(min(xs_all)) - 0.5, ceil(max(xs_all)) + 0.5, ...
                  floor(min(ys_all)) - 0.5, max(1, ceil(max(ys_all)) + 0.5)]); grid on;
title('chain4_rollout_many: 8 samples in one call, 2 s', 'interpreter', 'none');
xlabel('x (m)'); ylabel('y (m); gravity pulls towards -y');
legend({'start state (the same for all samples)', 'base joint', ...
        'final states after 2 s, one colour per sample'}, 'location', 'eastoutside');
set(legend(gca), 'fontsize', 13);
% gnuplot places an outside legend by the axes' nominal box, which axis
% equal narrows: a narrow box keeps the legend clear of the chains.
set(gca, 'position', [0.06 0.1 0.44 0.8]);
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
fig = new_figure(850);
subplot(2, 1, 1); hold on; grid on;
band(t, limits(1));
plot(t, pi + free(1, :), 'b-', 'linewidth', 4);
plot(t, pi + held(1, :), 'r-', 'linewidth', 4);
ylabel('\theta_1 = \pi + q_1 (rad)'); ylim([-0.3 0.45]);
legend('limit band \pm L_1 = \pm 0.15 rad', 'free', 'soft limits on', 'location', 'northeastoutside');
place(gca, 0.56, 0.36);
title('chain2_rollout: the two-link chain, free and with soft joint limits', 'interpreter', 'none');
subplot(2, 1, 2); hold on; grid on;
band(t, limits(3));
plot(t, free(3, :), 'b-', 'linewidth', 4);
plot(t, held(3, :), 'r-', 'linewidth', 4);
ylabel('q_2 (rad)'); xlabel('time (s)'); ylim([-0.5 0.45]);
legend('limit band \pm L_3 = \pm 0.2 rad', 'free', 'soft limits on', 'location', 'northeastoutside');
place(gca, 0.1, 0.36);
save_figure(fig, file);
end

function draw_attractor(file)
% Two joint angles from the start to the goal in 1 s, a forcing bump in
% the first during the first half.
dt = 0.01; K = 101; t = (0:K-1) * dt; tf = t(1:K-1);
y0 = [0; 1]; yd0 = [0; 0]; goal = [1; -0.5]; gd = [0; 0]; w = [50; 0];
F = [exp(-((tf - 0.25) / 0.1) .^ 2) .* (tf < 0.5); zeros(1, K - 1)];
[Y, Yd] = attractor_rollout(y0, yd0, goal, gd, 25, 6.25, F, w, 1, dt, K);
fig = new_figure(1000);
subplot(3, 1, 1); hold on; grid on;
% The goals first, thick and grey, so the curves that reach them stay on top.
plot([t([1 end]) NaN t([1 end])], [goal(1) goal(1) NaN goal(2) goal(2)], '-', ...
     'color', [0.6 0.6 0.6], 'linewidth', 7);
plot(t, Y(1, :), 'b-', 'linewidth', 4);
plot(t, Y(2, :), 'r-', 'linewidth', 4);
ylabel('position (rad)'); ylim([-0.9 1.4]);
legend('goals: 1 rad and -0.5 rad', 'y_1 (forced)', 'y_2 (unforced)', 'location', 'northeastoutside');
place(gca, 0.68, 0.25);
title('attractor_rollout: two dimensions, 101 time points 0.01 s apart', 'interpreter', 'none');
subplot(3, 1, 2); hold on; grid on;
plot(t([1 end]), [0 0], '-', 'color', [0.6 0.6 0.6], 'linewidth', 7);
plot(t, Yd(1, :), 'b-', 'linewidth', 4);
plot(t, Yd(2, :), 'r-', 'linewidth', 4);
ylabel('velocity (rad/s)'); ylim([-8 6]);
legend('zero (goals at rest)', 'yd_1 (forced)', 'yd_2 (unforced)', 'location', 'northeastoutside');
place(gca, 0.385, 0.22);
subplot(3, 1, 3); hold on; grid on;
stairs(tf, w(1) * F(1, :), 'b-', 'linewidth', 4);
stairs(tf, w(2) * F(2, :), 'r-', 'linewidth', 4);
ylabel('f w (rad/s^2)'); xlabel('time (s)'); ylim([-5 55]);
legend('forcing of y_1', 'forcing of y_2 (none)', 'location', 'northeastoutside');
place(gca, 0.08, 0.22);
save_figure(fig, file);
end
