function [shared, own] = memory_left(root)
%MEMORY_LEFT  Bytes this process, and the processes it starts, can still get (Linux).
%   [shared, own] = MEMORY_LEFT() reads, at each call (nothing is cached):
%     SHARED, what this process and its workers get together: the smallest
%       of the free memory (MemAvailable + SwapFree, /proc/meminfo) and,
%       for each memory cgroup of the process and each of its ancestors,
%       the limit minus the usage (cgroup v2 memory.max - memory.current,
%       v1 memory.limit_in_bytes - memory.usage_in_bytes; the groups from
%       /proc/self/cgroup, their folders from /proc/self/mountinfo);
%     OWN, what one process gets: the smallest of the address-space and
%       data limits (RLIMIT_AS, RLIMIT_DATA, /proc/self/limits) minus what
%       is mapped (VmSize, VmData, /proc/self/status).  A forked worker
%       starts with its parent's mappings and limits, so the same figure
%       holds for each of them.
%   Each is a struct with fields bytes (Inf when no source bounds it) and
%   source (what bounds it, for a message).  A source that cannot be read
%   or parsed is skipped; the others still count.
%
%   MEMORY_LEFT(ROOT) reads every file under the folder ROOT instead of /
%   (tests show the process a smaller machine that way); with no ROOT, the
%   environment variable CHAIN4_PARALLEL_MEMORY_ROOT, when set, is the root.

if nargin < 1
  root = getenv('CHAIN4_PARALLEL_MEMORY_ROOT');
end
shared = struct('bytes', Inf, 'source', 'no limit that could be read');
own = shared;

info = read_text(root, '/proc/meminfo');
avail = meminfo_bytes(info, 'MemAvailable');
swap = meminfo_bytes(info, 'SwapFree');
if ~isempty(avail)
  if isempty(swap)
    swap = 0;
  end
  shared = smaller(shared, avail + swap, 'the free memory (MemAvailable + SwapFree)');
end

[folders, versions] = cgroup_folders(root);
for k = 1:numel(folders)
  if versions(k) == 2
    names = {'memory.max', 'memory.current'};
  else
    names = {'memory.limit_in_bytes', 'memory.usage_in_bytes'};
  end
  dir = folders{k};
  limit = read_number(root, [dir '/' names{1}]);
  usage = read_number(root, [dir '/' names{2}]);
  if ~isempty(limit) && ~isempty(usage)
    shared = smaller(shared, max(limit - usage, 0), ...
                     sprintf('the memory cgroup %s (limit %.0f, usage %.0f bytes)', dir, limit, usage));
  end
end

limits = read_text(root, '/proc/self/limits');
status = read_text(root, '/proc/self/status');
rows = {'Max address space', 'VmSize', 'the address-space limit (RLIMIT_AS)'
        'Max data size', 'VmData', 'the data limit (RLIMIT_DATA)'};
for k = 1:size(rows, 1)
  limit = [];
  tok = regexp(limits, ['(?m)^' rows{k, 1} '\s+(\d+)\s'], 'tokens', 'once');
  if ~isempty(tok)
    limit = str2double(tok{1});
  end
  mapped = meminfo_bytes(status, rows{k, 2});
  if ~isempty(limit) && ~isempty(mapped)
    own = smaller(own, max(limit - mapped, 0), ...
                  sprintf('%s minus what is mapped (%.0f - %.0f bytes)', rows{k, 3}, limit, mapped));
  end
end
end

function s = smaller(s, bytes, source)
if bytes < s.bytes
  s = struct('bytes', bytes, 'source', source);
end
end

function text = read_text(root, name)
% The file's text, or '' when it cannot be read.
text = '';
fid = fopen([root name], 'r');
if fid >= 0
  text = fread(fid, [1, Inf], 'char=>char');
  fclose(fid);
end
end

function v = read_number(root, name)
% The file's leading whole number, or [] ('max', unreadable, anything else).
v = [];
tok = regexp(read_text(root, name), '^\s*(\d+)\s*$', 'tokens', 'once');
if ~isempty(tok)
  v = str2double(tok{1});
end
end

function v = meminfo_bytes(text, key)
% "Key:   123 kB" as bytes, or [].
v = [];
tok = regexp(text, ['(?m)^' key ':\s+(\d+) kB'], 'tokens', 'once');
if ~isempty(tok)
  v = str2double(tok{1}) * 1024;
end
end

function [folders, versions] = cgroup_folders(root)
% The folders of the process's memory cgroups and of their ancestors, with
% their cgroup version: each group of /proc/self/cgroup (v2: "0::PATH", v1:
% "ID:...memory...:PATH") under the mount of its hierarchy.
folders = {};
versions = zeros(1, 0);
mounts = regexp(read_text(root, '/proc/self/mountinfo'), '[^\n]+', 'match');
groups = regexp(read_text(root, '/proc/self/cgroup'), '[^\n]+', 'match');
for g = 1:numel(groups)
  parts = regexp(groups{g}, '^(\d+):([^:]*):(.*)$', 'tokens', 'once');
  if isempty(parts)
    continue;
  end
  if strcmp(parts{1}, '0') && isempty(parts{2})
    version = 2;
  elseif any(strcmp(strsplit(parts{2}, ','), 'memory'))
    version = 1;
  else
    continue;
  end
  path = parts{3};
  for m = 1:numel(mounts)
    % ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - FSTYPE SOURCE SUPEROPTIONS
    halves = strsplit(mounts{m}, ' - ');
    if numel(halves) < 2
      continue;
    end
    left = strsplit(halves{1}, ' ');
    right = strsplit(halves{2}, ' ');
    if numel(left) < 5 || numel(right) < 3
      continue;
    end
    if version == 2
      fits = strcmp(right{1}, 'cgroup2');
    else
      fits = strcmp(right{1}, 'cgroup') && any(strcmp(strsplit(right{3}, ','), 'memory'));
    end
    mroot = left{4};
    if ~fits || ~strncmp(path, mroot, numel(mroot))
      continue;
    end
    rel = path(numel(mroot) + 1:end);
    if strcmp(mroot, '/')
      rel = path;
    end
    % The group itself, then each ancestor up to the mount's root.
    rel = regexprep(rel, '/+$', '');
    while true
      folders{end + 1} = [left{5} rel]; %#ok<AGROW>
      versions(end + 1) = version; %#ok<AGROW>
      if isempty(rel)
        break;
      end
      rel = rel(1:find(rel == '/', 1, 'last') - 1);
    end
    break;
  end
end
end
