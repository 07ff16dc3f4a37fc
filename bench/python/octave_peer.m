function octave_peer(folder)
%OCTAVE_PEER  The Octave side of bench_python.py, driven through files.
%   Waits for FOLDER/cmd-K (K = 1, 2, ...), runs the one command in it and
%   writes the answer "t SECONDS" to FOLDER/ans-K (through a rename, so
%   that it appears whole).  The commands:
%     load NAME N FILE   8 x N states, then 4 x N torques, little-endian
%                        doubles in FILE, kept as batch NAME
%     run NAME K T DT    K calls of chain4_rollout_many on batch NAME
%     threads NAME K T DT THREADS
%                        K calls of chain4_rollout_threads on batch NAME
%     quit
%   The parameters are bench_python.py's.
m = [4 3 2 1]; l = [2 2 2 2]; I = [1 2 3 4]; g = 10; d = [1 2 3 4];
X = struct(); U = struct();
% Not stdin: Octave reads a pipe a full buffer at a time.
for turn = 1:intmax('int32')
  command = fullfile(folder, sprintf('cmd-%d', turn));
  % Seldom: a look takes from the time of a Python call on the same CPU.
  while ~exist(command, 'file')
    pause(0.01);
  end
  f = fopen(command, 'r');
  line = fgetl(f);
  fclose(f);
  if strcmp(line, 'quit')
    break;
  end
  word = strsplit(line, ' ');
  switch word{1}
    case 'load'
      count = str2double(word{3});
      f = fopen(word{4}, 'r', 'ieee-le');
      X.(word{2}) = reshape(fread(f, 8 * count, 'double=>double'), 8, count);
      U.(word{2}) = reshape(fread(f, 4 * count, 'double=>double'), 4, count);
      fclose(f);
      e = 0;
    case 'run'
      x = X.(word{2}); u = U.(word{2});
      K = str2double(word{3}); T = str2double(word{4}); dt = str2double(word{5});
      t0 = tic;
      for k = 1:K, o = chain4_rollout_many(x, u, T, m, l, I, g, d, dt); end
      e = toc(t0);
    case 'threads'
      x = X.(word{2}); u = U.(word{2});
      K = str2double(word{3}); T = str2double(word{4}); dt = str2double(word{5});
      threads = str2double(word{6});
      t0 = tic;
      for k = 1:K, o = chain4_rollout_threads(x, u, T, m, l, I, g, d, dt, threads); end
      e = toc(t0);
  end
  answer = fullfile(folder, sprintf('ans-%d', turn));
  f = fopen([answer '.tmp'], 'w');
  fprintf(f, 't %.9g\n', e);
  fclose(f);
  rename([answer '.tmp'], answer);
end
end
