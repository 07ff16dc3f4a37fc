#!/usr/bin/env bash
# The Octave side on the Octave of newer Debian releases:
#   scripts/test_octave_hosts.sh [SUITE...]     (default: trixie sid)
# For each suite, a minbase Debian system made with debootstrap from
# Debian's archive (kept as a tarball in CHAIN_CHROOT_CACHE, default
# /var/cache/pendulum-chain-chroots, so that later runs skip the bootstrap),
# unpacked afresh; there, root installs the user set of packages through
# scripts/common.sh alone, and an unprivileged user with a copy of the
# tracked files runs scripts/demo.sh (which must draw its pictures), stops
# a long call with Ctrl-C, builds the modules with build_chain_modules
# (every compile line holds the flags of modules.txt and no other, no fused
# multiply-add outside the exact sine/cosine, the bits of the CMake build),
# and installs the package of scripts/package.sh with pkg install -local
# (every shipped function's test passes, the bits of the CMake build).  A
# suite that cannot be bootstrapped fails the run.  Needs root.
# CHAIN_DEBIAN_MIRROR: the archive to bootstrap from (default
# http://deb.debian.org/debian).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
[ "$(id -u)" -eq 0 ] || { echo "test_octave_hosts.sh: needs root (debootstrap, chroot)"; exit 1; }
ensure_packages debootstrap
source "$repo_root/scripts/chroot_common.sh"
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(trixie sid)

# The tests inside one system, as the unprivileged user: the demo and its
# pictures, Ctrl-C, build_chain_modules with the flag, fused and bit checks,
# the package.
inside_as_user='
set -euo pipefail
cd ~/pendulum-chain
octave_cli=$(command -v octave-cli)
octave-cli --version | head -n 1
bash scripts/demo.sh
pictures=$(find build/pictures -name "*.png" -size +1k | wc -l)
[ "$pictures" -ge 3 ] || { echo "demo.sh drew $pictures pictures"; exit 1; }
echo "demo: $pictures pictures"
# Ctrl-C into a long call: raised as the module'"'"'s error, and the session
# goes on (the interrupt poll of this Octave'"'"'s API).
chain2="[0.3 0.1 -0.2 0.4],[1 2]" params="[1 1],[1 1],[0.1 0.1],9.81,[0.1 0.1]"
bash tests/octave/interrupt_test.sh "$octave_cli" "$PWD/build/octave" \
  "chain2_rollout($chain2,2147483647,$params,1,[],[])" chain2_rollout:interrupted \
  "isequal(chain2_rollout($chain2,1,$params,1,[],[]), chain2_linearize($chain2,$params))"
bash tests/octave/build_flags_test.sh "$octave_cli"
bash tests/octave/run_octave_test.sh "$octave_cli" "$PWD/build/octave" "$PWD/tests/octave" test_user_build
bash tests/package/test_package.sh "$octave_cli" "$PWD/build/octave" "$PWD/build"
'

# run_suite SUITE (in a subshell): unpack, install the user set, run the
# tests; mounts are undone and the system removed on every way out.
run_suite() {
  local suite=$1 root
  root=$(mktemp -d "/var/tmp/pendulum-chain-$suite.XXXXXX")
  # Run in a subshell of its own: this trap fires on every way out of it.
  # shellcheck disable=SC2064
  trap "undo_mounts '$root'; rm -rf --one-file-system '$root'" EXIT
  unpack_system "$suite" "$root"
  # Root installs the user set as scripts/common.sh names it for this release.
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root bash -c \
    'set -e; apt-get update -qq; source /home/chain-user/pendulum-chain/scripts/common.sh;
     echo "user set: ${user_packages[*]}"; ensure_packages "${user_packages[@]}" >/dev/null'
  chroot --userspec=chain-user:chain-user "$root" env -i HOME=/home/chain-user USER=chain-user \
    PATH=/usr/bin:/bin LANG=C.UTF-8 CHAIN_JOBS="$jobs" bash -c "$inside_as_user"
}

failed=()
for suite in "${suites[@]}"; do
  start=$(date +%s)
  if ! bootstrap "$suite"; then
    failed+=("$suite (bootstrap)")
    continue
  fi
  echo "[$suite] system ready after $(($(date +%s) - start)) s"
  # Not in an if or || list: errexit would be ignored inside the subshell.
  set +e
  (set -euo pipefail; run_suite "$suite") 2>&1 | sed -u "s/^/[$suite] /"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -eq 0 ]; then
    echo "[$suite] PASSED in $(($(date +%s) - start)) s"
  else
    echo "[$suite] FAILED after $(($(date +%s) - start)) s"
    failed+=("$suite")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "test_octave_hosts.sh: FAILED: ${failed[*]}"
  exit 1
fi
echo "test_octave_hosts.sh: every suite passed: ${suites[*]}"
