function files = draw_chain_pictures(outdir)
%DRAW_CHAIN_PICTURES  Draw the pictures of the README into PNG files.
%   files = DRAW_CHAIN_PICTURES(outdir) draws, without showing a window,
%     conventions.png       the angles, their direction, the base and the
%                           centres of mass of a chain, as the modules take them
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
files = {fullfile(outdir, 'conventions.png'), fullfile(outdir, 'chain4_batch.png'), ...
         fullfile(outdir, 'chain2_limits.png'), fullfile(outdir, 'attractor.png')};
draw_conventions(files{1});
draw_chain4_batch(files{2});
draw_chain2_limits(files{3});
draw_attractor(files{4});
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

function arc(centre, r, from, to, colour)
% An arc of radius r about centre from the chain angle `from` to `to`
% (measured counter-clockwise from straight down), with its arrow head at
% `to`.
s = linspace(from, to - sign(to - from) * 0.08 / r, 40);
plot(centre(1) + r * sin(s), centre(2) - r * cos(s), '-', 'color', colour, 'linewidth', 5);
head(centre + r * [sin(to), -cos(to)], sign(to - from) * [cos(to), sin(to)], 0.1, colour);
end

function head(tip, direction, len, colour)
% A filled arrow head of length len at tip, pointing along direction.
d = direction / norm(direction); n = [-d(2), d(1)];
corners = [tip; tip - len * d + 0.4 * len * n; tip - len * d - 0.4 * len * n];
fill(corners(:, 1), corners(:, 2), colour, 'edgecolor', colour);
end

function draw_conventions(file)
% A two-link chain with its angles: theta1 = pi + q1 from the direction
% gravity pulls, q2 from link 1's direction, both counter-clockwise; the
% base, the centres of mass at half each link's length.
l = [1 0.8]; q = [-pi + 0.65, 0.75];
[x, y] = chain_positions([q(1); 0; q(2); 0], l);
theta1 = pi + q(1);
fig = new_figure(760);
hold on;
grey = [0.45 0.45 0.45]; blue = [0 0.3 0.85]; red = [0.8 0.1 0.1]; green = [0.1 0.55 0.1];
% The base: a fixed pivot under a hatched ceiling.
plot([-0.3 0.3], [0.12 0.12], 'k-', 'linewidth', 5);
for h = -0.3:0.075:0.25
  plot([h, h + 0.06], [0.12, 0.19], 'k-', 'linewidth', 2);
end
plot([0 0], [0 0.12], 'k-', 'linewidth', 5);
% Straight down (theta1 = 0) and straight up (q1 = 0), thin and grey.
plot([0 0], [0 -1.15], '-', 'color', grey, 'linewidth', 3);
plot([0 0], [0.19 0.5], '-', 'color', grey, 'linewidth', 3);
% Link 1's direction continued past joint 2, for q2.
ext = [x(2), y(2)] + 0.45 * [sin(theta1), -cos(theta1)];
plot([x(2) ext(1)], [y(2) ext(2)], '-', 'color', grey, 'linewidth', 3);
% The links, their joints and their centres of mass at l/2.
plot(x, y, 'k-', 'linewidth', 10);
plot(x(1:2), y(1:2), 'ko', 'markersize', 14, 'markerfacecolor', 'w', 'linewidth', 3);
cm = [(x(1:2) + x(2:3)) / 2, (y(1:2) + y(2:3)) / 2];
plot(cm(:, 1), cm(:, 2), 'o', 'color', green, 'markersize', 13, 'markerfacecolor', green);
% The angles, each an arc drawn counter-clockwise (positive).
arc([0 0], 0.55, 0, theta1, blue);
arc([x(2) y(2)], 0.3, theta1, theta1 + q(2), red);
text(-0.06, -0.5, '\theta_1 = \pi + q_1', 'color', blue, 'horizontalalignment', 'right');
text(x(2) + 0.3, y(2) - 0.3, 'q_2, from link 1''s direction: link 2 at \\theta_1 + q_2', 'color', red);
text(cm(1, 1) + 0.08, cm(1, 2) + 0.04, 'centre of mass of link 1, l_1/2 from joint 1', 'color', green);
text(cm(2, 1) - 0.1, cm(2, 2) + 0.15, 'link 2''s, l_2/2 from joint 2', 'color', green);
text(x(2) - 0.07, y(2) - 0.04, 'joint 2 (\tau_2)', 'horizontalalignment', 'right');
text(0.05, 0.55, 'q_1 = 0: link 1 upright', 'color', grey);
text(0.05, -1.25, '\theta_1 = 0, q_1 = -\pi: link 1 hanging', 'color', grey);
text(0.36, 0.19, 'base: joint 1 at the origin (\tau_1 between base and link 1)');
% Gravity.
plot([-1.15 -1.15], [-0.35 -0.8], 'k-', 'linewidth', 4);
head([-1.15 -0.9], [0 -1], 0.12, 'k');
text(-1.08, -0.62, 'g');
% The positive sense, once more on its own.
c = [-0.95 0.4]; r = 0.16; s = linspace(-pi / 2, 1.1 * pi, 60);
plot(c(1) + r * cos(s), c(2) + r * sin(s), 'k-', 'linewidth', 4);
head(c + r * [cos(s(end)), sin(s(end))] + 0.04 * [-sin(s(end)), cos(s(end))], ...
     [-sin(s(end)), cos(s(end))], 0.1, 'k');
text(c(1) + 0.24, c(2), 'positive: counter-clockwise (angles, rates, torques)');
axis equal; axis([-1.35 2.45 -1.4 0.75]);
xlabel('x (m)'); ylabel('y (m)');
title(['The conventions: link lengths 1 m and 0.8 m, ' ...
       'q_1 = -\pi + 0.65 rad, q_2 = 0.75 rad']);
set(gca, 'position', [0.1 0.1 0.87 0.8]);
save_figure(fig, file);
end

function draw_chain4_batch(file)
% Eight chains from one start state, each under its own constant torques:
% the chains on the left, each sample's torques in its colour on the right.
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
% Eight colours that tell apart (lines() repeats its first after seven).
colours = [0.12 0.47 0.71; 1 0.5 0.05; 0.17 0.63 0.17; 0.84 0.15 0.16; ...
           0.58 0.4 0.74; 0.55 0.34 0.29; 0.89 0.47 0.76; 0.09 0.75 0.81];
axes('position', [0.07 0.11 0.5 0.8]); hold on;
plot(xs, ys, '-o', 'color', [0.6 0.6 0.6], 'linewidth', 9, 'markersize', 10);
for j = 1:N
  plot(xf(:, j), yf(:, j), '-o', 'color', colours(j, :), 'linewidth', 4, 'markersize', 7);
end
plot(0, 0, 'ks', 'markersize', 14, 'markerfacecolor', 'k');
text(0.15, 0.35, 'base');
text(xs(end), ys(end) - 0.35, 'start state (grey),', 'horizontalalignment', 'center');
text(xs(end), ys(end) - 0.7, 'the same for all', 'horizontalalignment', 'center');
% Every joint in view, with a margin; equal scales on both axes.
xs_all = [xf(:); xs(:)]; ys_all = [yf(:); ys(:)];
axis equal; axis([floor(min(xs_all)) - 0.5, ceil(max(xs_all)) + 1, ...
                  floor(min(ys_all)) - 0.5, max(1, ceil(max(ys_all)) + 0.5)]); grid on;
title('chain4_rollout_many: 8 samples in one call, after 2 s', 'interpreter', 'none');
xlabel('x (m)'); ylabel('y (m), gravity towards -y');
axes('position', [0.66 0.11 0.32 0.8]); hold on;
bars = bar(U);
for j = 1:N
  set(bars(j), 'facecolor', colours(j, :), 'edgecolor', colours(j, :));
end
set(gca, 'xtick', 1:4, 'xticklabel', {'\tau_1', '\tau_2', '\tau_3', '\tau_4'});
xlim([0.5 4.5]); ylim([-20 20]); grid on;
title('their torques, colours as on the left');
xlabel('joint'); ylabel('torque (N m)');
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
