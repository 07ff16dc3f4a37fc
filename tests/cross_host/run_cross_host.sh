#!/usr/bin/env bash
# run_cross_host.sh VENV OCTAVE_CLI MODULE_DIR: cross_host_test.py on the
# venv's pendulum_chain against the .mex modules in MODULE_DIR.  A venv
# without the package fails the test, naming what makes it.
set -euo pipefail
venv=$1 octave_cli=$2 module_dir=$3
python=$venv/bin/python
if ! "$python" -c 'import pendulum_chain' 2>/dev/null; then
  echo "FAILED: no pendulum_chain in the venv $venv: scripts/test_python.sh (run by scripts/test.sh) installs it there"
  exit 1
fi
exec "$python" "$(dirname "$0")/cross_host_test.py" "$octave_cli" "$module_dir"
