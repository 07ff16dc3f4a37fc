function result = exist(varargin)
% The Octave session plays MATLAB for build_chain_modules: OCTAVE_VERSION
% does not exist; every other question goes to Octave's own exist.
if nargin >= 1 && strcmp(varargin{1}, 'OCTAVE_VERSION')
  result = 0;
else
  result = builtin('exist', varargin{:});
end
end
