function varargout = expect_warning(fn, id, mentions)
%EXPECT_WARNING  Assert that calling fn() warns with identifier id (or, for
%   an empty id, does not warn) and a message that contains the text
%   mentions; returns fn's outputs.  With the warning turned off the same
%   call says nothing and returns the same outputs.
  varargout = cell(1, max(nargout, 1));
  lastwarn('', '');
  [varargout{:}] = fn();
  [msg, got] = lastwarn();
  if isempty(id)
    assert(isempty(got) && isempty(msg), 'unexpected warning %s: %s', got, msg);
    return;
  end
  assert(strcmp(got, id), 'expected warning %s, got "%s" (%s)', id, got, msg);
  if nargin > 2
    assert(~isempty(strfind(msg, mentions)), 'warning "%s" lacks "%s"', msg, mentions);
  end
  state = warning('off', id);
  lastwarn('', '');
  again = cell(size(varargout));
  [again{:}] = fn();
  [msg, got] = lastwarn();
  warning(state);
  assert(isempty(got) && isempty(msg), 'warning %s while turned off', got);
  assert(isequaln(again, varargout), 'outputs differ with the warning turned off');
end
