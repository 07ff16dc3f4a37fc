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
rm -rf "$wheels" "$repo_root/build/python-cmake"
# Flags in the environment must not reach the build: built here with some
# that would change results, its compile and link lines are checked below.
CFLAGS="-ffp-contract=fast -O3" CXXFLAGS="-ffp-contract=fast -O3 -flto" LDFLAGS="-flto -s" \
  CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$build_venv/bin/python" -m pip wheel -q \
  --disable-pip-version-check --no-build-isolation --no-deps -w "$wheels" \
  --config-settings=build-dir="$repo_root/build/python-cmake" "$repo_root"
ninja_file=$repo_root/build/python-cmake/build.ninja
if grep -E '^ *(FLAGS|LINK_FLAGS|LINK_PATH) =' "$ninja_file" |
     grep -E -e '-ffp-contract=fast|-O3|-Os|-flto|(^| )-s( |$)'; then
  echo "test_python: the extension's build took flags from outside modules.txt (above)"
  exit 1
fi
if grep -E '^ *FLAGS =' "$ninja_file" | grep -v -e '-O2 -ffp-contract=off'; then
  echo "test_python: sources compiled without modules.txt's flags (above)"
  exit 1
fi

rm -rf "$test_venv"
make_venv "$test_venv" "numpy>=1.23" "pytest>=7" "hypothesis>=6" "mypy>=1.8" \
  "distributed>=2023.1"
"$test_venv/bin/python" -m pip install -q --disable-pip-version-check --no-deps \
  "$wheels"/pendulum_chain-*.whl

# Fused multiply-adds only in the exact sine/cosine, as in every module.
bash "$repo_root/tests/check_fused.sh" \
  "$("$test_venv/bin/python" -c 'import pendulum_chain._native as n; print(n.__file__)')"

# From the tests' folder, so that the installed package is the one imported.
cd "$repo_root/python/tests"
pytest=("$test_venv/bin/python" -m pytest -q -p no:cacheprovider)
"${pytest[@]}"
GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "${pytest[@]}"
"$test_venv/bin/python" -m mypy --strict --cache-dir "$repo_root/build/python-mypy-cache" .
"$test_venv/bin/python" -m mypy.stubtest \
  --allowlist "$repo_root/python/stubtest_allowlist.txt" pendulum_chain
