% What chain4_rollout_parallel counts against the memory the process can
% still get, shown a smaller machine: fake /proc and cgroup files under a
% test root (CHAIN4_PARALLEL_MEMORY_ROOT), never memory really exhausted.
here = fileparts(mfilename('fullpath'));
toolbox = fullfile(here, '..', '..', 'toolbox');
addpath(toolbox);
pkg load parallel
old = cd(fullfile(toolbox, 'private'));
memory_left = @memory_left;           % the private reader, for its own table
cd(old);

root = tempname();
confirm_recursive_rmdir(false);
function put(root, name, text)
  full = [root name];
  if ~exist(fileparts(full), 'dir')
    mkdir(fileparts(full));
  end
  fid = fopen(full, 'w'); fputs(fid, text); fclose(fid);
end

% {files (name, text pairs), shared bytes, shared source, own bytes, own source}
v2mount = '41 22 0:38 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n';
v1mount = '35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n';
cases = {
  % free memory alone: MemAvailable + SwapFree
  {{'/proc/meminfo', sprintf('MemTotal: 100 kB\nMemAvailable: 10 kB\nSwapFree: 2 kB\n')}, 12288, 'free memory', Inf, 'no limit'}
  % nothing readable: no bound
  {{}, Inf, 'no limit', Inf, 'no limit'}
  % cgroup v2: the group and its ancestors, the smallest left wins; "max" skipped
  {{'/proc/meminfo', sprintf('MemAvailable: 1000 kB\n'), ...
    '/proc/self/mountinfo', sprintf(v2mount), '/proc/self/cgroup', sprintf('0::/a/b\n'), ...
    '/sys/fs/cgroup/a/b/memory.max', sprintf('max\n'), '/sys/fs/cgroup/a/b/memory.current', sprintf('5000\n'), ...
    '/sys/fs/cgroup/a/memory.max', sprintf('9000\n'), '/sys/fs/cgroup/a/memory.current', sprintf('6000\n')}, ...
   3000, '/sys/fs/cgroup/a ', Inf, 'no limit'}
  % cgroup v1 (memory controller among others); a usage over the limit is 0 left
  {{'/proc/self/mountinfo', sprintf(v1mount), '/proc/self/cgroup', sprintf('5:devices:/\n4:cpu,memory:/job\n'), ...
    '/sys/fs/cgroup/memory/job/memory.limit_in_bytes', sprintf('4096\n'), ...
    '/sys/fs/cgroup/memory/job/memory.usage_in_bytes', sprintf('5000\n')}, 0, '/sys/fs/cgroup/memory/job ', Inf, 'no limit'}
  % address-space and data limits minus what is mapped; unlimited skipped
  {{'/proc/self/limits', sprintf(['Limit                     Soft Limit           Hard Limit           Units\n' ...
                                  'Max data size             unlimited            unlimited            bytes\n' ...
                                  'Max address space         1048576              unlimited            bytes\n']), ...
    '/proc/self/status', sprintf('VmSize:\t     256 kB\nVmData:\t     100 kB\n')}, Inf, 'no limit', 786432, 'RLIMIT_AS'}
  {{'/proc/self/limits', sprintf(['Max data size             524288               unlimited            bytes\n' ...
                                  'Max address space         1048576              unlimited            bytes\n']), ...
    '/proc/self/status', sprintf('VmSize:\t     256 kB\nVmData:\t     100 kB\n')}, Inf, 'no limit', 421888, 'RLIMIT_DATA'}
};
for k = 1:numel(cases)
  [files, sb, ss, ob, os] = cases{k}{:};
  r = sprintf('%s/%d', root, k);
  mkdir(r);
  for f = 1:2:numel(files)
    put(r, files{f}, files{f + 1});
  end
  [shared, own] = memory_left(r);
  assert(shared.bytes == sb && ~isempty(strfind(shared.source, ss)), 'case %d: shared %g (%s)', k, shared.bytes, shared.source);
  assert(own.bytes == ob && ~isempty(strfind(own.source, os)), 'case %d: own %g (%s)', k, own.bytes, own.source);
end

% The whole batch as it runs, to the byte: 6 samples on 2 workers of 3,
% inputs 8 * (48 + 24) = 576 bytes.  State mode (12 values a sample): the
% caller 576 + 8 * 12 * (6 + 3) = 1440, each worker 8 * (12 + 24) * 3 = 864,
% 3168 in all; acceleration mode (4 values): 576 + 8 * 4 * 9 = 864 and
% 8 * (12 + 8) * 3 = 480, 1824 in all.  A cgroup leaves exactly that, then
% one byte less.
p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
randn('seed', 2); X = randn(8, 6); U = randn(4, 6);
r = [root '/batch'];
put(r, '/proc/self/mountinfo', sprintf(v2mount));
put(r, '/proc/self/cgroup', sprintf('0::/job\n'));
put(r, '/sys/fs/cgroup/job/memory.current', sprintf('1000\n'));
setenv('CHAIN4_PARALLEL_MEMORY_ROOT', r);
unset = onCleanup(@() unsetenv('CHAIN4_PARALLEL_MEMORY_ROOT'));
for mode = {{0.2, 3168}, {1, 1824}}
  [T, need] = mode{1}{:};
  put(r, '/sys/fs/cgroup/job/memory.max', sprintf('%d\n', 1000 + need));
  assert(isequal(chain4_rollout_parallel(X, U, T, p{:}, 0.01, 2), chain4_rollout_many(X, U, T, p{:}, 0.01)));
  put(r, '/sys/fs/cgroup/job/memory.max', sprintf('%d\n', 1000 + need - 1));
  expect_error(@() chain4_rollout_parallel(X, U, T, p{:}, 0.01, 2), 'chain4_rollout_parallel:tooLarge', ...
               sprintf('needs %d bytes', need));
  expect_error(@() chain4_rollout_parallel(X, U, T, p{:}, 0.01, 2), 'chain4_rollout_parallel:tooLarge', ...
               'cgroup /sys/fs/cgroup/job (limit');
  expect_error(@() chain4_rollout_parallel(X, U, T, p{:}, 0.01, 2), 'chain4_rollout_parallel:tooLarge', ...
               'short by 1 bytes');
end
% One process's limit bounds the caller's part or a worker's, not their sum.
put(r, '/sys/fs/cgroup/job/memory.max', sprintf('max\n'));
put(r, '/proc/self/status', sprintf('VmSize:\t 1 kB\nVmData:\t 1 kB\n'));
put(r, '/proc/self/limits', sprintf('Max address space         %d              unlimited            bytes\n', 1024 + 1440));
assert(isequal(chain4_rollout_parallel(X, U, 0.2, p{:}, 0.01, 2), chain4_rollout_many(X, U, 0.2, p{:}, 0.01)));
put(r, '/proc/self/limits', sprintf('Max address space         %d              unlimited            bytes\n', 1024 + 1439));
expect_error(@() chain4_rollout_parallel(X, U, 0.2, p{:}, 0.01, 2), 'chain4_rollout_parallel:tooLarge', ...
             'RLIMIT_AS');
% The machine as it is lets a small batch through.
unsetenv('CHAIN4_PARALLEL_MEMORY_ROOT');
assert(isequal(chain4_rollout_parallel(X, U, 0.2, p{:}, 0.01, 2), chain4_rollout_many(X, U, 0.2, p{:}, 0.01)));
[shared, own] = memory_left();
assert(shared.bytes > 0 && own.bytes > 0);
rmdir(root, 's');
