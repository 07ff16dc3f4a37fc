#!/usr/bin/env bash
# The Python package on a fresh Debian 12:
#   scripts/test_python_chroot.sh [SUITE]     (default: bookworm)
# A minbase Debian system made with debootstrap (kept as a tarball in
# CHAIN_CHROOT_CACHE, as scripts/test_octave_hosts.sh keeps its own),
# unpacked afresh; there, root installs the Python set of packages through
# scripts/common.sh alone, and an unprivileged user with a copy of the
# tracked files makes a fresh venv, installs the repository into it with
# pip and runs the Python tests; then builds a wheel with pip wheel,
# installs it into another fresh venv and runs the tests again there.
# PyPI is reached as this machine reaches it: its PIP_* variables, and the
# certificate file pip is told to trust (PIP_CERT or /etc/pip.conf's cert),
# copied into the system.  Needs root.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
[ "$(id -u)" -eq 0 ] || { echo "test_python_chroot.sh: needs root (debootstrap, chroot)"; exit 1; }
ensure_packages debootstrap
source "$repo_root/scripts/chroot_common.sh"
suite=${1:-bookworm}

# The tests inside, as the unprivileged user: the source install, then the
# wheel in a venv of its own.  The tests run from outside the source tree,
# so that they import the installed package.
inside_as_user='
set -euo pipefail
src=~/pendulum-chain
python3 --version
python3 -m venv ~/venv-source
~/venv-source/bin/pip install -q "$src[test,dask]"
(cd ~ && ~/venv-source/bin/python -m pytest -q -p no:cacheprovider "$src/python/tests")
mkdir ~/wheels
~/venv-source/bin/pip wheel -q --no-deps -w ~/wheels "$src"
wheel=$(ls ~/wheels/pendulum_chain-*.whl)
echo "wheel: $(basename "$wheel")"
python3 -m venv ~/venv-wheel
~/venv-wheel/bin/pip install -q "$wheel[test,dask]"
(cd ~ && ~/venv-wheel/bin/python -m pytest -q -p no:cacheprovider "$src/python/tests")
'

run_suite() {
  local root pip_env=() cert
  root=$(mktemp -d "/var/tmp/pendulum-chain-python-$suite.XXXXXX")
  # Run in a subshell of its own: this trap fires on every way out of it.
  # shellcheck disable=SC2064
  trap "undo_mounts '$root'; rm -rf --one-file-system '$root'" EXIT
  unpack_system "$suite" "$root"
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root bash -c \
    'set -e; apt-get update -qq; source /home/chain-user/pendulum-chain/scripts/common.sh;
     echo "Python set: g++ make cmake ${python_packages[*]}";
     ensure_packages g++ make cmake "${python_packages[@]}" >/dev/null'
  # pip as this machine has it set up; a local folder of wheels it is told
  # to look in is there too, read-only.
  while IFS='=' read -r name value; do
    pip_env+=("$name=$value")
    if [ "$name" = PIP_FIND_LINKS ] && [ -d "$value" ]; then
      mkdir -p "$root$value"
      mount --bind -o ro "$value" "$root$value"
    fi
  done < <(env | grep '^PIP_' | grep -v '^PIP_CERT=')
  cert=${PIP_CERT:-$(sed -n 's/^[[:space:]]*cert[[:space:]]*=[[:space:]]*//p' /etc/pip.conf 2>/dev/null | head -n 1)}
  if [ -n "$cert" ] && [ -f "$cert" ]; then
    cp "$cert" "$root/etc/pendulum-chain-pip-cert.pem"
    chmod 644 "$root/etc/pendulum-chain-pip-cert.pem"
    pip_env+=(PIP_CERT=/etc/pendulum-chain-pip-cert.pem)
  fi
  chroot --userspec=chain-user:chain-user "$root" env -i HOME=/home/chain-user USER=chain-user \
    PATH=/usr/bin:/bin LANG=C.UTF-8 CHAIN_JOBS="$jobs" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
    "${pip_env[@]}" bash -c "$inside_as_user"
}

start=$(date +%s)
bootstrap "$suite" || { echo "test_python_chroot.sh: FAILED: $suite (bootstrap)"; exit 1; }
echo "[$suite] system ready after $(($(date +%s) - start)) s"
# Not in an if or || list: errexit would be ignored inside the subshell.
set +e
(set -euo pipefail; run_suite) 2>&1 | sed -u "s/^/[$suite] /"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo "test_python_chroot.sh: FAILED after $(($(date +%s) - start)) s"
  exit 1
fi
echo "test_python_chroot.sh: the source install and the wheel passed on $suite in $(($(date +%s) - start)) s"
