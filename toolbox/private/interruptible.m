function out = interruptible(f, on_interrupt)
%INTERRUPTIBLE  f()'s output, with an interrupt (Ctrl-C) handed to on_interrupt (Octave).
%   Octave's own interrupt cannot be caught by try/catch; it does run the
%   cleanup block of unwind_protect, where ON_INTERRUPT raises an error
%   that takes its place.  f's own error comes out unchanged.
done = false;
failure = [];
unwind_protect
  try
    out = f();
  catch e
    failure = e;
  end
  done = true;
unwind_protect_cleanup
  if ~done
    on_interrupt();
  end
end_unwind_protect
if ~isempty(failure)
  rethrow(failure);
end
end
