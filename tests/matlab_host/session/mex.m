function mex(varargin)
% MATLAB's mex function for the session that plays MATLAB: runs the `mex`
% command first on the PATH (tests/matlab_host/bin/mex) with the same
% arguments, and raises an error when it fails, as mex does.
command = 'mex';
for k = 1:numel(varargin)
  command = [command, ' ''', strrep(varargin{k}, '''', '''\'''''), ''''];
end
[status, output] = system(command);
fprintf('%s', output);
if status ~= 0
  error('MATLAB:mex:Error', 'mex failed with status %d.', status);
end
end
