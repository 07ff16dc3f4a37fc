function report = chain4_rollout_build()
%CHAIN4_ROLLOUT_BUILD  What decides the bits of a rollout in this process.
%   report = CHAIN4_ROLLOUT_BUILD() is a string of the machine type, the
%   exact sine/cosine variant and the C library's version, as the third
%   output of CHAIN4_ROLLOUT_THREADS gives them: two processes with the
%   same report give the same bits.
o = ones(1, 4);
[~, ~, s] = chain4_rollout_threads(zeros(8, 0), zeros(4, 0), 0, o, o, o, 1, o, 1, 1);
variants = {'fma', 'baseline', 'library'};
report = sprintf('%s, %s sine/cosine, C library %d.%d', computer(), variants{s(1)}, s(2), s(3));
end
