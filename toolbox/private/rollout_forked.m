function [out, warned] = rollout_forked(states, torques, params, dt, edges, per_sample)
%ROLLOUT_FORKED  A chain4_rollout_many batch on forked worker processes (Octave).
%   [out, warned] = ROLLOUT_FORKED(states, torques, params, dt, edges, per_sample)
%   forks one worker per chunk: chunk k is samples edges(k)+1..edges(k+1),
%   read by the worker from its own copy of the caller's memory (nothing is
%   sent to it), rolled out with chain4_rollout_many and sent back through
%   a pipe, its doubles as they are in memory.  OUT is the concatenation of the chunks' outputs (PER_SAMPLE
%   values a sample); WARNED is a struct array (identifier, message) of the
%   distinct warnings the workers' calls gave, for the caller to raise.
%
%   Every way out of here, an error, an interrupt (Ctrl-C) or a result,
%   first kills and reaps every worker still running and closes every pipe.
%   An interrupt becomes the catchable error
%   chain4_rollout_parallel:interrupted.  A worker's module error comes back
%   as the error itself.
%
%   The workers write nothing to the terminal: their standard output and
%   error go to /dev/null.  Needs the parallel package (select, fload,
%   fsave, __exit__) and Octave's fork and pipe.

W = numel(edges) - 1;
parent = getpid();
pids = zeros(1, 0);
fds = zeros(1, 0);
done = false;
failure = [];
unwind_protect
  try
    for k = 1:W
      [rfd, wfd, status, msg] = pipe();
      if status ~= 0
        error('chain4_rollout_parallel:workerFailed', ...
              'chain4_rollout_parallel: could not open a pipe for worker %d of %d: %s.', k, W, msg);
      end
      [pid, msg] = fork();
      if pid == 0
        for f = [fds rfd]
          fclose(f);
        end
        run_worker(wfd, states, torques, params, dt, edges(k), edges(k + 1));
      end
      fclose(wfd);
      if pid < 0
        fclose(rfd);
        error('chain4_rollout_parallel:workerFailed', ...
              'chain4_rollout_parallel: could not start worker %d of %d: %s.', k, W, msg);
      end
      pids(end + 1) = pid;
      fds(end + 1) = rfd;
    end

    % Made after the forks, so that no worker holds a copy of its pages.
    out = zeros(per_sample * edges(end), 1);
    warned = struct('identifier', {}, 'message', {});
    pending = 1:W;
    while ~isempty(pending)
      % A short wait, so that an interrupt is seen between two of them.
      [~, ready] = select(fds(pending), [], [], 0.05);
      for k = pending(ready)
        % The worker's header {count, err, warn}, then its output as raw
        % doubles, read in blocks: an interrupt is seen between two of them.
        head = {};
        try
          head = fload(fds(k));
        catch
        end
        first = per_sample * edges(k);
        count = per_sample * (edges(k + 1) - edges(k));
        got = 0;
        if iscell(head) && numel(head) == 3 && isempty(head{2}) && isequal(head{1}, count)
          while got < count
            m = min(count - got, 2^20);
            [block, m_read] = fread(fds(k), m, 'double=>double');
            if m_read < m
              break;
            end
            out(first + got + 1:first + got + m) = block;
            got = got + m;
          end
          clear block
        end
        fclose(fds(k));
        fds(k) = -1;
        waitpid(pids(k));
        pids(k) = -1;
        pending(pending == k) = [];
        if iscell(head) && numel(head) == 3 && ~isempty(head{2})
          error(head{2});
        end
        if ~(iscell(head) && numel(head) == 3) || got < count
          % The worker ended without its result.  If it ended because Ctrl-C
          % reached the whole process group, the caller's own interrupt is
          % on its way: give it the time to arrive before calling this a
          % failure.
          pause(0.2);
          error('chain4_rollout_parallel:workerFailed', ...
                'chain4_rollout_parallel: worker %d of %d (samples %d to %d) ended without its result.', ...
                k, W, edges(k) + 1, edges(k + 1));
        end
        warn = head{3};
        if ~isempty(warn) && ~any(strcmp({warned.identifier}, warn.identifier))
          warned(end + 1) = warn;
        end
      end
    end
  catch e
    failure = e;
  end
  done = true;
unwind_protect_cleanup
  if getpid() ~= parent
    % A worker interrupted before it reached its own guard.
    __exit__(1);
  end
  % All killed first, then reaped: they end side by side.
  for k = find(pids > 0)
    kill(pids(k), 9);
  end
  for k = find(pids > 0)
    waitpid(pids(k));
  end
  for f = fds(fds >= 0)
    fclose(f);
  end
  if ~done
    error('chain4_rollout_parallel:interrupted', 'chain4_rollout_parallel: interrupted.');
  end
end_unwind_protect
if ~isempty(failure)
  rethrow(failure);
end
end

function run_worker(wfd, states, torques, params, dt, first, last)
% In the worker: roll out samples first+1..last, send {numel(out), err,
% warning} and then out's doubles through wfd, and end the process,
% whatever happens.
unwind_protect
  null = fopen('/dev/null', 'w');
  if null >= 0
    dup2(null, stdout);
    dup2(null, stderr);
  end
  x = reshape(states(8 * first + 1:8 * last), 8, []);
  u = reshape(torques(4 * first + 1:4 * last), 4, []);
  clear states torques
  [chunk, err, warn] = chain4_rollout_chunk(x, u, params{:}, dt);
  clear x u
  fsave(wfd, {numel(chunk), err, warn});
  fwrite(wfd, chunk, 'double');
  fclose(wfd);
unwind_protect_cleanup
  __exit__(0);
end_unwind_protect
end
