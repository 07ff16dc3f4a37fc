function expect_nlhs_error(fn, nlhs, id)
%EXPECT_NLHS_ERROR  Assert that calling fn() with nlhs outputs requested
%   raises an error with identifier id (too many outputs for the module).
  outs = cell(1, nlhs);
  try
    [outs{:}] = fn();
  catch err
    assert(strcmp(err.identifier, id), 'expected error %s, got %s (%s)', id, err.identifier, err.message);
    return;
  end
  error('expect_nlhs_error:none', 'expected error %s with %d outputs, but the call returned', id, nlhs);
end
