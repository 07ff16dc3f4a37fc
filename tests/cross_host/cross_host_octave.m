function cross_host_octave(folder)
%CROSS_HOST_OCTAVE  The calls of FOLDER/calls.txt through the Octave modules.
%   Each call block of calls.txt reads
%     call ID MODULE NARGOUT NARGIN
%     in D1 D2 [D3]       (one line per input; its values in ID_inK.bin)
%   and each input file holds the D1 x D2 [x D3] little-endian doubles in
%   column order.  Every output K of call ID goes to ID_outK.bin the same way, and
%   results.txt gets a line "out ID K COUNT" for it, or "err ID
%   IDENTIFIER" when the call raised.  Warnings are off: the calls include
%   no-sub-step ones, which warn.
warning('off', 'all');
calls = fopen(fullfile(folder, 'calls.txt'), 'r');
results = fopen(fullfile(folder, 'results.txt'), 'w');
line = fgetl(calls);
while ischar(line)
  head = strsplit(line, ' ');
  id = head{2};
  name = head{3};
  nout = str2double(head{4});
  nin = str2double(head{5});
  args = cell(1, nin);
  for k = 1:nin
    dims = sscanf(fgetl(calls)(4:end), '%d')';
    f = fopen(fullfile(folder, sprintf('%s_in%d.bin', id, k)), 'r', 'ieee-le');
    args{k} = reshape(fread(f, prod(dims), 'double=>double'), dims);
    fclose(f);
  end
  outs = cell(1, nout);
  try
    [outs{:}] = feval(name, args{:});
    for k = 1:nout
      f = fopen(fullfile(folder, sprintf('%s_out%d.bin', id, k)), 'w', 'ieee-le');
      fwrite(f, double(outs{k}), 'double');
      fclose(f);
      fprintf(results, 'out %s %d %d\n', id, k, numel(outs{k}));
    end
  catch e
    fprintf(results, 'err %s %s\n', id, e.identifier);
  end
  line = fgetl(calls);
end
fclose(calls);
fclose(results);
end
