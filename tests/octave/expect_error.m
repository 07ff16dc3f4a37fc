function expect_error(fn, id, mentions)
%EXPECT_ERROR  Assert that calling fn() raises an error with identifier id
%   and a message that contains the text mentions.
  try
    fn();
  catch err
    assert(strcmp(err.identifier, id), 'expected error %s, got %s (%s)', id, err.identifier, err.message);
    if nargin > 2
      assert(~isempty(strfind(err.message, mentions)), 'message "%s" lacks "%s"', err.message, mentions);
    end
    return;
  end
  error('expect_error:none', 'expected error %s, but the call returned', id);
end
