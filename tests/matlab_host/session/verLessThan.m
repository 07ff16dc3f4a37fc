function result = verLessThan(product, version)
% MATLAB's verLessThan('matlab', VERSION) for the release the session
% plays: MEX_STANDIN_VERSION, MATLAB's version number of that release
% (9.3 for R2017b, 9.4 for R2018a).
if ~strcmp(product, 'matlab')
  error('verLessThan:standin', 'The stand-in session knows only ''matlab'', not ''%s''.', product);
end
played = getenv('MEX_STANDIN_VERSION');
if isempty(played)
  error('verLessThan:standin', 'MEX_STANDIN_VERSION is not set.');
end
have = sscanf(played, '%d.')';
want = sscanf(version, '%d.')';
n = max(numel(have), numel(want));
have(end + 1:n) = 0;
want(end + 1:n) = 0;
k = find(have ~= want, 1);
result = ~isempty(k) && have(k) < want(k);
end
