# Shared by the project's scripts: install what a fresh Debian machine
# lacks, and configure and build a tree.
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Debian packages the build, the tests and the demo need.
required_packages=(g++ make cmake binutils octave liboctave-dev
                   libgtest-dev libbenchmark-dev libeigen3-dev
                   octave-parallel gnuplot-nox iproute2 libmujoco-dev
                   clang libclang-rt-14-dev)

ensure_packages() {
  local missing=()
  for pkg in "${required_packages[@]}"; do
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
