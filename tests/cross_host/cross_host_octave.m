function cross_host_octave(folder)
%CROSS_HOST_OCTAVE  The calls of FOLDER/calls.txt through the Octave modules.
%   Each call block of calls.txt reads
%     call ID MODULE NARGOUT NARGIN
%     in ROWS COLS        (one line per input; its values in ID_inK.bin)
%   and each input file holds ROWS x COLS little-endian doubles in column
%   order.  Every output K of call ID goes to ID_outK.bin the same way, and
%   results.txt gets a line "out ID K ROWS COLS" for it, or "err ID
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
    dims = sscanf(fgetl(calls), 'in %d %d');
    f = fopen(fullfile(folder, sprintf('%s_in%d.bin', id, k)), 'r', 'ieee-le');
    args{k} = reshape(fread(f, prod(dims), 'double=>double'), dims(1), dims(2));
    fclose(f);
  end
  outs = cell(1, nout);
  try
    [outs{:}] = feval(name, args{:});
    for k = 1:nout
      f = fopen(fullfile(folder, sprintf('%s_out%d.bin', id, k)), 'w', 'ieee-le');
      fwrite(f, double(outs{k}), 'double');
      fclose(f);
      fprintf(results, 'out %s %d %d %d\n', id, k, rows(outs{k}), columns(outs{k}));
    end
  catch e
    fprintf(results, 'err %s %s\n', id, e.identifier);
  end
  line = fgetl(calls);
end
fclose(calls);
fclose(results);
end
