function bits = package_calls()
%PACKAGE_CALLS  The valid calls of every module (valid_calls.m), every
%   result as hex bit patterns.  The same calls through two builds of the
%   modules must give the same text.  No result depends on a sine alone:
%   both builds run in this process's C library.
calls = valid_calls();
r = {};
for k = 1:numel(calls)
  out = cell(1, calls(k).nargout);
  [out{:}] = feval(calls(k).name, calls(k).args{:});
  r = [r, out];
end
bits = strjoin(cellfun(@(v) strjoin(cellstr(num2hex(v(:)))', ' '), r, 'UniformOutput', false), "\n");
end
