function [out, err, warn] = chain4_rollout_chunk(states, torques, T, masses, lengths, inertias, g, damping, dt)
%CHAIN4_ROLLOUT_CHUNK  One chunk of a parallel chain4_rollout_many batch.
%   [out, err, warn] = CHAIN4_ROLLOUT_CHUNK(states, torques, T, masses, lengths, inertias, g, damping, dt)
%   calls CHAIN4_ROLLOUT_THREADS with the same nine inputs on a server or
%   pool worker, on all the CPUs it may use (the bytes of one call of
%   CHAIN4_ROLLOUT_MANY).  A module error does not escape: out is then []
%   and err a struct with the fields identifier and message, which
%   CHAIN4_ROLLOUT_PARALLEL raises again in the caller (the parallel
%   package's own transfer of a worker's error loses both).  err is []
%   after a successful call.  warn is the call's last warning as such a
%   struct (where the call warned), or [], for the caller to raise: a
%   worker's own output may go nowhere.

err = [];
warn = [];
lastwarn('', '');
try
  out = chain4_rollout_threads(states, torques, T, masses, lengths, inertias, g, damping, dt);
catch e
  out = [];
  err = struct('identifier', e.identifier, 'message', e.message);
end
[msg, id] = lastwarn();
if ~isempty(msg)
  warn = struct('identifier', id, 'message', msg);
end
end
