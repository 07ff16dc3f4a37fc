function result = demo_chain4_control(outdir)
%DEMO_CHAIN4_CONTROL  Swing the four-link chain up by cross-entropy, hold it by LQR.
%   result = DEMO_CHAIN4_CONTROL() plans a swing-up of the four-link chain
%   from hanging at rest to upright with the cross-entropy method on
%   chain4_rollout_sequence (2000 torque sequences of 50 intervals per
%   call), designs a discrete LQR about the upright position from
%   chain4_linearize, lets it take over from the plan and holds the chain
%   there, and steers 16 perturbed upright starts back, all in one call per
%   control interval.  It prints a summary and returns:
%     cost, best    the cost of the mean torque sequence and of the best
%                   sample, per iteration
%     torques       4 x H, the planned torques (N m), interval h in column h
%     plan          8 x H, the states at the ends of the planned intervals
%     handover      the interval after which the LQR takes over
%     caught        8 x 201, the states every period from the hand-over on
%     period        the LQR's control interval, 0.01 s (10 sub-steps)
%     K, P          the LQR gain (4 x 8) and the Riccati solution (8 x 8)
%     riccati       the iterations the Riccati equation took
%     radius        the spectral radius of the closed loop (below 1: stable)
%     qdd0          the accelerations at the upright equilibrium (rounding)
%     starts        8 x 301 x 16, the perturbed starts under the LQR, every
%                   period
%     files         the pictures drawn
%   DEMO_CHAIN4_CONTROL(outdir) also draws chain4_swingup.png and
%   chain4_lqr.png into the folder outdir (created if need be).
%
%   The chain is the one of the README's pictures: links of 1 m, masses 4,
%   3, 2 and 1 kg, inertias 0.3 kg m^2, damping 0.5 N m s/rad, g = 9.81
%   m/s^2, sub-steps of 1 ms, the joint torques limited to 100, 60, 30 and
%   10 N m.  The random draws are seeded: every run gives the same result.
%
%   See also CHAIN4_ROLLOUT_SEQUENCE, CHAIN4_LINEARIZE, DEMO_CHAINS.

p = {[4 3 2 1], [1 1 1 1], [0.3 0.3 0.3 0.3], 9.81, [0.5 0.5 0.5 0.5]};
dt = 0.001;                        % sub-step (s)
umax = [100; 60; 30; 10];          % torque limits (N m)
hanging = [-pi; 0; 0; 0; 0; 0; 0; 0];
H = 50; Tinterval = 0.06;          % the plan: 50 intervals of 60 ms
m = 10;                            % the LQR: sub-steps per control interval

% The LQR first: the swing-up hands over where its cost-to-go is least.
[K, P, riccati, radius, qdd0] = upright_lqr(p, dt, m, diag([10 1 10 1 10 1 10 1]), diag(1 ./ umax .^ 2));

tic;
[torques, cost, best] = cross_entropy_swingup(p, hanging, umax, H, Tinterval, dt);
planning = toc;
plan = reshape(chain4_rollout_sequence(hanging, torques, Tinterval, p{:}, dt), 8, H);
z = wrap_angles(plan);
[~, handover] = min(sum(z .* (P * z), 1));
caught = hold_upright(plan(:, handover), K, umax, p, m, dt, 200);

rand('seed', 5);
offsets = [0.15 0.3 0.15 0.3 0.15 0.3 0.15 0.3]' .* (2 * rand(8, 16) - 1);
starts = hold_upright(offsets, K, umax, p, m, dt, 300);

fprintf('--- chain4_rollout_sequence: cross-entropy swing-up, 2000 samples x 50 intervals of 60 ms ---\n');
fprintf('cost of the mean torque sequence: %.1f at iteration 1, %.1f at iteration %d (%.1f s of planning)\n', ...
        cost(1), cost(end), numel(cost), planning);
fprintf('the LQR takes over after interval %d (t = %.2f s), %.2f rad from upright at most\n', ...
        handover, handover * Tinterval, max(abs(z(1:2:8, handover))));
fprintf('2 s later the chain is upright within %.1g rad, at rest within %.1g rad/s\n', ...
        max(abs(caught(1:2:8, end))), max(abs(caught(2:2:8, end))));
fprintf('--- chain4_linearize: LQR about the upright chain, control interval 10 ms ---\n');
fprintf('accelerations at upright: %.1g rad/s^2 at most (sin(pi) is not 0)\n', max(abs(qdd0)));
fprintf('Riccati iteration: %d steps; closed-loop spectral radius %.4f\n', riccati, radius);
fprintf('16 perturbed starts (up to %.2f rad): after 3 s within %.1g rad of upright\n', ...
        max(max(abs(offsets(1:2:8, :)))), max(max(abs(starts(1:2:8, end, :)))));

result = struct('cost', cost, 'best', best, 'torques', torques, 'plan', plan, ...
                'handover', handover, 'caught', caught, 'period', m * dt, 'K', K, 'P', P, ...
                'riccati', riccati, ...
                'radius', radius, 'qdd0', qdd0, 'starts', starts, 'files', {{}});
if nargin >= 1
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  if exist('OCTAVE_VERSION', 'builtin') ~= 0 && isempty(getenv('DISPLAY')) ...
     && any(strcmp(available_graphics_toolkits(), 'gnuplot'))
    warning('off', 'Octave:gnuplot-graphics');
    graphics_toolkit('gnuplot');
  end
  result.files = {fullfile(outdir, 'chain4_swingup.png'), fullfile(outdir, 'chain4_lqr.png')};
  draw_swingup(result.files{1}, result, hanging, Tinterval, p, dt);
  draw_lqr(result.files{2}, result, umax);
end
end

function [mu, cost, best] = cross_entropy_swingup(p, x0, umax, H, Tinterval, dt)
% The cross-entropy method over torque sequences: sample around the mean,
% keep the 50 cheapest, move the mean and spread to theirs.
N = 2000; iterations = 25; elites = 50;
randn('seed', 1);
mu = zeros(4, H);
sigma = 0.5 * umax * ones(1, H);
w = ((1:H) / H) .^ 2;              % later intervals count more
cost = zeros(iterations, 1); best = zeros(iterations, 1);
for it = 1:iterations
  % Smooth noise: each interval's draw leans 0.9 on the one before.
  noise = filter(sqrt(1 - 0.9 ^ 2), [1 -0.9], randn(4, H, N), [], 2);
  U = mu + sigma .* noise;
  U(:, :, 1) = mu;                 % sample 1 is the mean itself
  U = max(min(U, umax), -umax);
  % One call: every sample's state at the end of each of its intervals.
  X = chain4_rollout_sequence(repmat(x0, 1, N), U, Tinterval, p{:}, dt);   % 8 x H x N
  J = sum(w' .* interval_cost(X, U, umax), 1);                           % 1 x N
  [sorted, order] = sort(J);
  cost(it) = J(1); best(it) = sorted(1);
  keep = order(1:elites);
  mu = mean(U(:, :, keep), 3);
  sigma = 0.2 * sigma + 0.8 * std(U(:, :, keep), 0, 3);
end
end

function c = interval_cost(X, U, umax)
% H x N: each link's absolute angle from upright, 1 - cos, so that any
% number of turns counts alike; small rates; small torques.
H = size(X, 2); N = size(X, 3);
phi = cumsum(X(1:2:8, :, :), 1);
c = reshape(sum(1 - cos(phi), 1) + 0.01 * sum(X(2:2:8, :, :) .^ 2, 1) ...
            + 0.01 * sum((U ./ umax) .^ 2, 1), H, N);
end

function [K, P, iterations, radius, qdd0] = upright_lqr(p, dt, m, Q, R)
% The discrete LQR of the upright chain for a control interval of m
% sub-steps, torques held over it.
[qdd0, A, B] = chain4_linearize(zeros(8, 1), zeros(4, 1), p{:});
% x = (q1, qd1, ..., q4, qd4): the angle rows are the rates, the rate rows
% A and B.
Ac = zeros(8); Bc = zeros(8, 4);
Ac(1:2:8, 2:2:8) = eye(4);
Ac(2:2:8, :) = A;
Bc(2:2:8, :) = B;
% The module's Euler sub-step on the linear model is x + dt (Ac x + Bc u):
% over m of them, Ad = E^m and Bd = (I + E + ... + E^(m-1)) dt Bc.
E = eye(8) + dt * Ac;
Ad = eye(8); Bd = zeros(8, 4);
for i = 1:m
  Bd = Bd + Ad * (dt * Bc);
  Ad = E * Ad;
end
% The discrete Riccati equation by plain iteration.
P = Q;
for iterations = 1:20000
  K = (R + Bd' * P * Bd) \ (Bd' * P * Ad);
  next = Q + Ad' * P * (Ad - Bd * K);
  done = max(abs(next(:) - P(:))) <= 1e-10 * max(abs(next(:)));
  P = next;
  if done
    break;
  end
end
if ~done
  error('demo_chain4_control:riccati', 'the Riccati iteration did not converge in %d steps', iterations);
end
K = (R + Bd' * P * Bd) \ (Bd' * P * Ad);
radius = max(abs(eig(Ad - Bd * K)));
end

function traj = hold_upright(X, K, umax, p, m, dt, steps)
% The LQR on N chains at once: every m sub-steps u = -K x from the wrapped
% state, clipped to the limits, one chain4_rollout_sequence call with one
% interval.  traj is 8 x (steps + 1) x N.
N = size(X, 2);
traj = zeros(8, steps + 1, N);
X = wrap_angles(X);
traj(:, 1, :) = reshape(X, 8, 1, N);
for s = 1:steps
  U = max(min(-K * wrap_angles(X), umax), -umax);
  X = reshape(chain4_rollout_sequence(X, reshape(U, 4, 1, N), m * dt, p{:}, dt), 8, N);
  traj(:, s + 1, :) = reshape(X, 8, 1, N);
end
end

function X = wrap_angles(X)
% The angles into (-pi, pi], about the upright position q = 0; the rates
% as they are.
X(1:2:8, :) = X(1:2:8, :) - 2 * pi * ceil((X(1:2:8, :) - pi) / (2 * pi));
end

function fig = new_figure(height)
% 1200 pixels wide at 100 dpi, as the other pictures.
fig = figure('visible', 'off', 'position', [0 0 1200 height], 'paperunits', 'inches', ...
             'paperposition', [0 0 12 height / 100]);
set(fig, 'defaultaxesfontsize', 15, 'defaulttextfontsize', 15);
end

function save_figure(fig, file)
print(fig, file, '-dpng', '-r100');
close(fig);
end

function y = tip_height(X, lengths)
% The height of the chain's tip (m), 4 m upright, -4 m hanging.
phi = cumsum(X(1:2:8, :), 1);
y = lengths(:)' * cos(phi);
end

function draw_swingup(file, r, hanging, Tinterval, p, dt)
% Left: the chain every fifth interval of the plan up to the hand-over,
% then under the LQR.  Right: the cost per iteration; the tip's height
% over time, with what the plan alone would have done after the hand-over.
l = p{2};
H = size(r.plan, 2);
fig = new_figure(760);
axes('position', [0.08 0.1 0.4 0.8]); hold on;
frames = [0, 5:5:r.handover - 1, r.handover];
light = [0.75 0.85 1]; dark = [0 0.2 0.7];
for k = 1:numel(frames)
  if frames(k) == 0
    x = hanging;
  else
    x = r.plan(:, frames(k));
  end
  s = (k - 1) / (numel(frames) - 1);
  [px, py] = chain_positions(x, l);
  plot(px, py, '-o', 'color', (1 - s) * light + s * dark, 'linewidth', 3, 'markersize', 5);
end
[px, py] = chain_positions(r.caught(:, end), l);
plot(px, py, '-o', 'color', [0.8 0.1 0.1], 'linewidth', 6, 'markersize', 8);
plot(0, 0, 'ks', 'markersize', 12, 'markerfacecolor', 'k');
axis equal; axis([-4.5 4.5 -4.5 4.5]); grid on;
title(sprintf('every 0.3 s to the hand-over at %.2f s (light to dark); 2 s later (red)', ...
              r.handover * Tinterval), 'fontsize', 13);
xlabel('x (m)'); ylabel('y (m)');

axes('position', [0.56 0.6 0.41 0.3]); hold on; grid on;
plot(1:numel(r.cost), r.cost, 'b-o', 'linewidth', 3);
plot(1:numel(r.best), r.best, 'r-', 'linewidth', 3);
ylim([0 1.1 * max(r.cost)]);
legend('mean sequence', 'best sample');
xlabel('iteration'); ylabel('cost');
title('cross-entropy: 2000 sequences per call');

axes('position', [0.56 0.1 0.41 0.36]); hold on; grid on;
% The plan alone: its torques, then none for 25 intervals more.
alone = reshape(chain4_rollout_sequence(r.plan(:, end), zeros(4, 25), Tinterval, p{:}, dt), 8, 25);
t = (0:H + 25) * Tinterval;
planned = [tip_height(hanging, l), tip_height(r.plan, l), tip_height(alone, l)];
tc = r.handover * Tinterval + (0:size(r.caught, 2) - 1) * r.period;
plot(t(1:r.handover + 1), planned(1:r.handover + 1), 'b-', 'linewidth', 3);
plot(tc, tip_height(r.caught, l), 'r-', 'linewidth', 3);
plot(t(r.handover + 1:end), planned(r.handover + 1:end), '--', 'color', [0.35 0.35 0.35], 'linewidth', 3);
legend('plan', 'LQR from the hand-over', 'the plan alone, then no torque', 'location', 'northwest');
xlabel('time (s)'); ylabel('tip height (m)'); ylim([-4.5 4.5]); xlim([0 t(end)]);
save_figure(fig, file);
end

function draw_lqr(file, r, umax)
% The 16 perturbed starts under the LQR: the joint angles and the torques
% over time, one colour per joint.
S = size(r.starts, 2); N = size(r.starts, 3);
t = (0:S - 1) * r.period;
colours = [0.12 0.47 0.71; 1 0.5 0.05; 0.17 0.63 0.17; 0.84 0.15 0.16];
fig = new_figure(850);
subplot(2, 1, 1); hold on; grid on;
for k = 1:4
  q = reshape(r.starts(2 * k - 1, :, :), S, N);
  h(k) = plot(t, q(:, 1), '-', 'color', colours(k, :), 'linewidth', 2);
  plot(t, q(:, 2:end), '-', 'color', colours(k, :), 'linewidth', 2);
end
legend(h, 'q_1', 'q_2', 'q_3', 'q_4', 'location', 'northeast');
ylabel('angle (rad)');
title('LQR from chain4_linearize: 16 perturbed upright starts, one call per 10 ms', 'interpreter', 'none');
subplot(2, 1, 2); hold on; grid on;
for k = 1:4
  X = reshape(r.starts(:, 1:end - 1, :), 8, (S - 1) * N);
  u = reshape(max(min(-r.K(k, :) * wrap_angles(X), umax(k)), -umax(k)), S - 1, N);
  h(k) = plot(t(1:end - 1), u(:, 1), '-', 'color', colours(k, :), 'linewidth', 2);
  plot(t(1:end - 1), u(:, 2:end), '-', 'color', colours(k, :), 'linewidth', 2);
end
legend(h, '\tau_1', '\tau_2', '\tau_3', '\tau_4', 'location', 'northeast');
xlabel('time (s)'); ylabel('torque (N m)');
save_figure(fig, file);
end
