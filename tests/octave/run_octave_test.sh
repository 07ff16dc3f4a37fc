#!/usr/bin/env bash
# run_octave_test.sh OCTAVE_CLI MODULE_DIR TEST_DIR TEST_NAME
# Runs one Octave test script against the Octave modules.  A test passes
# only when Octave exits 0 and the script ran to its last line: some Octave
# versions exit 0 after an uncaught error at exit time.
set -u
octave=$1 modules=$2 tests=$3 name=$4
marker="OCTAVE TEST COMPLETE: $name"
output=$("$octave" --norc --no-history --no-window-system --eval "
  addpath('$modules'); addpath('$tests');
  try
    $name;
  catch err
    fprintf(2, 'FAILED: %s\n%s\n', err.identifier, err.message);
    for k = 1:numel(err.stack)
      fprintf(2, '  at %s line %d\n', err.stack(k).name, err.stack(k).line);
    end
    exit(1);
  end
  disp('$marker');
" 2>&1 </dev/null)
status=$?
printf '%s\n' "$output"
if [ $status -ne 0 ]; then
  echo "octave exited with status $status"
  exit 1
fi
if ! grep -qxF "$marker" <<<"$output"; then
  echo "the test script did not run to completion"
  exit 1
fi
