function [outs, errs, warns] = rollout_cluster(connections, dirs, Xc, Uc, params)
%ROLLOUT_CLUSTER  The chunks Xc, Uc of a batch on a parallel-package cluster (Octave).
%   [outs, errs, warns] = ROLLOUT_CLUSTER(connections, dirs, Xc, Uc, params)
%   adds DIRS to each server's path and asks each server what decides its
%   bits (chain4_rollout_build); a cluster where any server's answer differs
%   from this session's is refused with chain4_rollout_parallel:clusterBits
%   before any chunk is sent.  Then each free server gets the next chunk
%   (chain4_rollout_chunk): the chunks' outputs, module errors and
%   warnings, one cell each per chunk.  The wait for results wakes every
%   0.1 s, so that Octave sees a Ctrl-C (a select without a timeout does
%   not wake for it); on the way out of an interrupt the connections are
%   closed, and the servers finish the chunks they are computing.

mine = chain4_rollout_build();
info = network_get_info(connections);
differ = {};
for k = 2:numel(connections)      % element 1 is this machine
  % With an output rfeval waits for the result.
  added = rfeval(@addpath, dirs, 1, [], connections(k)); %#ok<NASGU>
  theirs = rfeval(@chain4_rollout_build, 1, [], connections(k));
  if iscell(theirs)
    theirs = theirs{1};       % rfeval's outputs come in a cell
  end
  if ~(ischar(theirs) && strcmp(theirs, mine))
    differ{end + 1} = sprintf('%s (%s)', char(info(k).peername), char(theirs)); %#ok<AGROW>
  end
end
if ~isempty(differ)
  error('chain4_rollout_parallel:clusterBits', ...
        ['chain4_rollout_parallel: The servers %s would give other bits than this session ' ...
         '(%s); nothing was sent.'], strjoin(differ, ', '), mine);
end

W = numel(Xc);
outs = cell(1, W); errs = cell(1, W); warns = cell(1, W);
servers = connections(2:end);
busy = zeros(1, numel(servers));      % the chunk each server computes, 0: none
next = 1;
finished = false;
unwind_protect
  while next <= W || any(busy)
    for s = find(busy == 0)
      if next > W
        break;
      end
      % Without an output rfeval leaves the result in the channel.
      rfeval(@chain4_rollout_chunk, Xc{next}, Uc{next}, params{:}, 3, [], servers(s));
      busy(s) = next;
      next = next + 1;
    end
    working = find(busy);
    for r = select_sockets(servers(working), 0.1)
      s = working(r);
      res = precv(servers(s));
      [outs{busy(s)}, errs{busy(s)}, warns{busy(s)}] = res{:};
      busy(s) = 0;
    end
  end
  finished = true;
unwind_protect_cleanup
  if ~finished
    sclose(connections);
  end
end_unwind_protect
end
