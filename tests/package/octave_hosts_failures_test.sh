#!/usr/bin/env bash
# octave_hosts_failures_test.sh: scripts/test_octave_hosts.sh fails loudly,
# and leaves no mount or system behind, when a suite cannot be had: an
# archive that cannot be reached, a cached system that cannot be unpacked.
# Needs root (exits 77, skipped, otherwise).
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
script=$here/../../scripts/test_octave_hosts.sh
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
fail=0
# case | cached tarball content | expected line
while IFS='|' read -r name cached want; do
  rm -rf "${cache:?}"/*
  [ -n "$cached" ] && printf '%s' "$cached" >"$cache/trixie-minbase.tar.gz"
  before=$(ls -d /var/tmp/pendulum-chain-trixie.* 2>/dev/null | wc -l)
  out=$(CHAIN_CHROOT_CACHE=$cache CHAIN_DEBIAN_MIRROR=http://127.0.0.1:9/debian \
        timeout 300 bash "$script" trixie 2>&1)
  status=$?
  after=$(ls -d /var/tmp/pendulum-chain-trixie.* 2>/dev/null | wc -l)
  mounts=$(awk '$2 ~ /^\/var\/tmp\/pendulum-chain-trixie\./' /proc/self/mounts | wc -l)
  if [ "$status" -ne 1 ] || ! grep -qF -- "$want" <<<"$out" ||
     [ "$after" -gt "$before" ] || [ "$mounts" -ne 0 ]; then
    printf '%s: status %d, %d systems and %d mounts left; output:\n%s\n' \
      "$name" "$status" $((after - before)) "$mounts" "$out"
    fail=1
  fi
done <<'TABLE'
archive unreachable||[trixie] FAILED: debootstrap of trixie
cached system corrupt|not a tarball|[trixie] FAILED after
TABLE
[ "$fail" -eq 0 ] || exit 1
echo "every unusable suite failed the run and left nothing behind"
