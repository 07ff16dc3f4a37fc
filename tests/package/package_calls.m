function bits = package_calls()
%PACKAGE_CALLS  A fixed set of module calls, every result as hex bit patterns.
%   The same calls through two builds of the modules must give the same
%   text.  No result depends on a sine alone: both builds run in this
%   process's C library.
p4 = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
p2 = {[2.1 0.9], [0.7 1.3], [0.05 0.03], 9.81, [0.2 0.15]};
x4 = [0.3 1 0.2 2 0.1 3 -0.4 4]';
X4 = [x4, [-2.1 -0.5 1.2 0.7 -0.6 0 2.5 -1.5]', zeros(8, 1)];
U4 = [1 -1 0.5 0; 0 3 -2 1; 5 0 0 -5]';
x2 = [-2.9 0.6 0.35 -0.4]; tau2 = [0.7 -0.3];
F = [exp(-((0:9) / 3 - 1) .^ 2); sin(0:9)];
r = {};
[r{end+1}, r{end+2}] = chain4_dynamics_terms(x4, p4{:});
r{end+1} = chain4_rollout_many(X4, U4, 0.5, p4{:}, 0.001);
r{end+1} = chain4_rollout_many(X4, U4, 1, p4{:}, 0.01);
[r{end+1}, r{end+2}, r{end+3}] = chain2_linearize(x2, tau2, p2{:});
r{end+1} = chain2_rollout(x2, tau2, 0.3, p2{:}, 0.01, [], []);
r{end+1} = chain2_rollout(x2, tau2, 0.3, p2{:}, 0.01, [0.3 0.2 0.4 -0.1], [30 0.7 20 0.4]);
[r{end+1}, r{end+2}] = attractor_rollout([0; 1], [0; 0], [1; -0.5], [0; 0], 25, 6.25, F, [50; 2], 1, 0.01, 12);
bits = strjoin(cellfun(@(v) strjoin(cellstr(num2hex(v(:)))', ' '), r, 'UniformOutput', false), "\n");
end
