#!/usr/bin/env bash
# The Python package's tests: a wheel built by `pip wheel` in one venv,
# installed into another, fresh from PyPI apart from it, and its tests
# there: pytest under both glibc sincos builds (the FMA one this CPU picks,
# and the baseline), mypy --strict on the tests and stubtest on the stubs.
# scripts/test.sh runs this; it also runs alone.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages g++ make cmake "${python_packages[@]}"

build_venv=$repo_root/build/python-build-venv
test_venv=$repo_root/build/python-venv
wheels=$repo_root/build/python-wheel

make_venv "$build_venv" "scikit-build-core>=0.10" "nanobind>=2.4" "numpy>=2.0"
rm -rf "$wheels"
CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$build_venv/bin/python" -m pip wheel -q \
  --disable-pip-version-check --no-build-isolation --no-deps -w "$wheels" \
  --config-settings=build-dir="$repo_root/build/python-cmake" "$repo_root"

rm -rf "$test_venv"
make_venv "$test_venv" "numpy>=1.23" "pytest>=7" "hypothesis>=6" "mypy>=1.8"
"$test_venv/bin/python" -m pip install -q --disable-pip-version-check --no-deps \
  "$wheels"/pendulum_chain-*.whl

# From the tests' folder, so that the installed package is the one imported.
cd "$repo_root/python/tests"
pytest=("$test_venv/bin/python" -m pytest -q -p no:cacheprovider)
"${pytest[@]}"
GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "${pytest[@]}"
"$test_venv/bin/python" -m mypy --strict --cache-dir "$repo_root/build/python-mypy-cache" .
"$test_venv/bin/python" -m mypy.stubtest \
  --allowlist "$repo_root/python/stubtest_allowlist.txt" pendulum_chain
