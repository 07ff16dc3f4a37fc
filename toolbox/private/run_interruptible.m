function varargout = run_interruptible(f, message)
%RUN_INTERRUPTIBLE  f()'s outputs, with an interrupt (Ctrl-C) as a catchable error (Octave).
%   Octave's own interrupt cannot be caught by try/catch; it does run the
%   cleanup block of unwind_protect, whose error then takes its place.
%   Raises chain4_rollout_parallel:interrupted (with MESSAGE, if given) when
%   f was interrupted, and f's own error, unchanged, when it failed.

if nargin < 2
  message = 'chain4_rollout_parallel: interrupted.';
end
done = false;
failure = [];
unwind_protect
  try
    [varargout{1:max(nargout, 1)}] = f();
  catch e
    failure = e;
  end
  done = true;
unwind_protect_cleanup
  if ~done
    error('chain4_rollout_parallel:interrupted', '%s', message);
  end
end_unwind_protect
if ~isempty(failure)
  rethrow(failure);
end
end
