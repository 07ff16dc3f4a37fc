# Shared by the scripts that test in minbase Debian systems
# (test_octave_hosts.sh, test_python_chroot.sh): the cached bootstrap, the
# unpacked system with its mounts and an unprivileged user holding a copy
# of the tracked files, and the undoing of the mounts.  Source after
# common.sh.
# CHAIN_CHROOT_CACHE: where the tarballs and downloaded packages are kept
# (default /var/cache/pendulum-chain-chroots); CHAIN_DEBIAN_MIRROR: the
# archive to bootstrap from (default http://deb.debian.org/debian).
cache=${CHAIN_CHROOT_CACHE:-/var/cache/pendulum-chain-chroots}
mirror=${CHAIN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$cache"

# bootstrap SUITE: the cached minbase tarball of SUITE, made if missing.
bootstrap() {
  local suite=$1 tarball=$cache/$1-minbase.tar.gz dir
  [ -s "$tarball" ] && return 0
  dir=$(mktemp -d "$cache/bootstrap-$suite.XXXXXX")
  chmod 755 "$dir"
  echo "[$suite] bootstrapping from $mirror ..."
  if ! debootstrap --variant=minbase "$suite" "$dir" "$mirror" >"$dir.log" 2>&1; then
    tail -n 20 "$dir.log"
    echo "[$suite] FAILED: debootstrap of $suite from $mirror (log: $dir.log)"
    rm -rf "$dir"
    return 1
  fi
  if ! tar -C "$dir" --numeric-owner -czf "$tarball.tmp" .; then
    echo "[$suite] FAILED: cannot write $tarball"
    rm -rf "$dir" "$dir.log" "$tarball.tmp"
    return 1
  fi
  mv "$tarball.tmp" "$tarball"
  rm -rf "$dir" "$dir.log"
}

# unpack_system SUITE ROOT: SUITE's cached system unpacked into ROOT (an
# empty folder) with /proc, /dev, /sys and /tmp mounted, the host's
# resolver, the downloaded packages kept between runs, and the user
# chain-user owning a copy of the tracked files in ~/pendulum-chain.  The
# caller undoes it with undo_mounts ROOT and removes ROOT.
unpack_system() {
  local suite=$1 root=$2
  tar -C "$root" --numeric-owner -xzf "$cache/$suite-minbase.tar.gz"
  chmod 755 "$root"   # mktemp's 700 would shut out every user but root
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
  mount -t sysfs sysfs "$root/sys"
  mount -t tmpfs tmpfs "$root/tmp"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The archive may be a frozen snapshot whose Release files have expired.
  echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/80chain-snapshot"
  # Downloaded packages kept between runs, one folder per suite.
  mkdir -p "$cache/$suite-archives/partial"
  mount --bind "$cache/$suite-archives" "$root/var/cache/apt/archives"
  chroot "$root" useradd --create-home --shell /bin/bash chain-user
  mkdir "$root/home/chain-user/pendulum-chain"
  git -C "$repo_root" ls-files -z |
    tar -C "$repo_root" --null -T - -cf - | tar -C "$root/home/chain-user/pendulum-chain" -xf -
  chroot "$root" chown -R chain-user:chain-user /home/chain-user/pendulum-chain
}

undo_mounts() {
  local root=$1 m
  # Deepest first.
  for m in $(awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount -l "$m" 2>/dev/null || true
  done
}
