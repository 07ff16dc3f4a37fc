# Shared by the project's scripts: install what a fresh Debian machine
# lacks, and configure and build a tree.
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Parallel build and test jobs: CHAIN_JOBS, else one per core.
jobs=${CHAIN_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The package of Octave's development files (mkoctfile) under the name this
# system's apt knows: octave-dev (Debian 12 on; in Debian 12 liboctave-dev
# is a transitional package that pulls it in, from Debian 13 on there is
# no liboctave-dev), else liboctave-dev (the older name).
octave_dev_package() {
  local name
  for name in octave-dev liboctave-dev; do
    if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" ||
       apt-cache policy "$name" 2>/dev/null | grep -q '^  Candidate: [^(]'; then
      echo "$name"
      return 0
    fi
  done
  echo octave-dev
}

# Debian packages a user of the modules needs: a compiler, CMake and Octave
# with its development files to build them, gnuplot to draw the pictures
# without a display, and the parallel package for batches on workers.
# scripts/demo.sh and build_chain_modules need these alone.
user_packages=(g++ make cmake binutils octave "$(octave_dev_package)"
               gnuplot-nox octave-parallel)

# What the tests, the benchmarks and the fuzzers need beyond that:
# GoogleTest, Google Benchmark, Eigen (a test oracle and a benchmark peer),
# MuJoCo (a benchmark peer), clang with its runtime libraries (the
# fuzzers), iproute2 (the loopback cluster test) and mpmath (the check of
# the sine/cosine table).
developer_packages=(libgtest-dev libbenchmark-dev libeigen3-dev libmujoco-dev
                    clang libclang-rt-14-dev iproute2 python3-mpmath)

# What the Python package's build and tests need from Debian: Debian's own
# Python with venv and its headers (scripts/test_python.sh makes venvs of
# it; everything else comes from PyPI into those).
python_packages=(python3-venv python3-dev)

# make_venv <dir> <PyPI requirement...>: a venv of Debian's Python at <dir>
# (made once) with the requirements installed.
make_venv() {
  local dir=$1
  shift
  [ -x "$dir/bin/python" ] || /usr/bin/python3 -m venv "$dir"
  "$dir/bin/python" -m pip install -q --disable-pip-version-check "$@"
}

# The cross compiler and the user-mode emulator of the 64-bit Arm build
# (scripts/test_aarch64.sh).
cross_packages=(g++-aarch64-linux-gnu qemu-user)

# ensure_packages PACKAGE...: as root, install those of PACKAGE... that are
# missing; otherwise name them with the apt-get line to run, and stop.
ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing packages: ${missing[*]}"
    echo "Run:  sudo apt-get install ${missing[*]}"
    exit 1
  fi
}

# configure_and_build <build-dir> [cmake options...]
configure_and_build() {
  local dir=$1
  shift
  cmake -S "$repo_root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
