#!/usr/bin/env bash
# scripts/bench.sh [--rounds R] [--markdown FILE]
#
# Builds what the benchmarks need in build/, then measures the built
# modules against their peers in interleaved rounds and prints one table of
# medians and ratios:
#   - chain4_rollout_many (the .mexa64 through the host harness) at
#     N = 10 000, 100 sub-steps, against the C library's sincos on the
#     module's own recorded arguments, its scalar loop, an Eigen LU peer
#     and MuJoCo (mj_forward + explicit Euler, and mj_step); with the
#     module's cycles per sample-step (a clock measured in the same rounds)
#     beside the arithmetic bound of its lane path, and their ratio;
#   - the four-link linearization (the compiled loop, one thread) at
#     N = 10 000 against MuJoCo's mjd_transitionFD on the same chain, per
#     sample;
#   - in Octave: chain4_rollout_many against a plain vectorized Octave
#     rollout at N = 10 000 and N = 100, and each module's small call
#     against empty modules given the same inputs;
#   - in Octave: chain4_rollout_sequence at N = 4 000, 50 intervals of 50
#     sub-steps, against 50 chain4_rollout_many calls and against one over
#     the 2 500 sub-steps; chain4_linearize at N = 10 000 against its 25
#     evaluations as chain4_rollout_many calls (one thread each, then the
#     modules on the CPUs);
#   - the Python package: the small call against the empty binding and the
#     Octave module, N = 10^4 x 100 against the Octave module (both on one
#     CPU), threads=4 against one call at N = 10^5 x 100 beside the Octave
#     module's 4 threads against its one (bench/python/bench_python.py, in
#     the venv scripts/test_python.sh makes).
# A peer that is not there (no MuJoCo, no Octave) is skipped with a line
# saying so.  The run first prints the commit, the CPU model, the lane path
# chain4_rollout_many takes on it and the library's sine/cosine variant.
# --markdown FILE also writes the table as Markdown under the same heading.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

rounds=15
markdown=
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --markdown) markdown=$2; shift 2 ;;
    *) echo "usage: $0 [--rounds R] [--markdown FILE]" >&2; exit 2 ;;
  esac
done

# Root installs what is missing; otherwise the missing peers are skipped.
if [ "$(id -u)" -eq 0 ]; then ensure_packages "${user_packages[@]}" "${developer_packages[@]}"; fi
octave_option=-DCHAIN_WITH_OCTAVE=ON
command -v mkoctfile >/dev/null || octave_option=-DCHAIN_WITH_OCTAVE=OFF
configure_and_build "$repo_root/build" -DCHAIN_BUILD_TESTS=ON -DCHAIN_BUILD_BENCHMARKS=ON "$octave_option" >/dev/null

build=$repo_root/build
rows=$(mktemp)
trap 'rm -f "$rows" "$build/bench/sincos_args.bin"' EXIT

cpu_field() { sed -n "s/^$1[[:space:]]*: //p" /proc/cpuinfo | head -1; }
cpu="$(cpu_field 'model name') (family $(cpu_field 'cpu family'), model $(cpu_field model)"
for flag in avx2 avx512f; do
  grep -qw "$flag" /proc/cpuinfo && cpu="$cpu, $flag"
done
cpu="$cpu; $(nproc --all) cores)"
# The lane path chain4_rollout_many takes here, by the module's own rule:
# AVX-512 (F and DQ), else AVX2, else the scalar loop.
if grep -qw avx512f /proc/cpuinfo && grep -qw avx512dq /proc/cpuinfo; then
  lane_path="avx512 (8 samples per lane group)"
elif grep -qw avx2 /proc/cpuinfo; then
  lane_path="avx2 (4 samples per lane group)"
else
  lane_path="scalar"
fi
# The variant of the exact lane sine/cosine this machine's C library makes
# the modules choose: "fma" where glibc runs its FMA build of sincos,
# "baseline" for its baseline build, "library" where neither reproduces it.
sincos_variant="not measured (no benchmark build)"
if [ -x "$build/bench/bench_exact_sincos" ]; then
  sincos_variant="$("$build/bench/bench_exact_sincos" --variant) (under GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA: $(GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "$build/bench/bench_exact_sincos" --variant))"
fi
when=$(date -u '+%Y-%m-%d %H:%M UTC')
if commit=$(git -C "$repo_root" rev-parse --short HEAD 2>/dev/null); then
  git -C "$repo_root" diff --quiet HEAD -- . ':!bench/RESULTS.md' ||
    commit="$commit with local changes"
else
  commit=unknown
fi
echo "Benchmarks of commit $commit, $when; $rounds interleaved rounds" >&2
echo "CPU: $cpu" >&2
echo "chain4_rollout_many lane path: $lane_path; sincos variant: $sincos_variant" >&2

if [ -x "$build/bench/bench_rollout_peers" ]; then
  echo "chain4_rollout_many against its C++ peers ..." >&2
  rm -f "$build/bench/sincos_args.bin"
  "$build/bench/record_sincos" "$build/bench/sincos_args.bin" >&2 ||
    echo "the sincos recording failed; the floor is skipped" >&2
  "$build/bench/bench_rollout_peers" --rounds "$rounds" \
    --sincos-args "$build/bench/sincos_args.bin" >>"$rows"
else
  echo "@note|chain4_rollout_many, C++ peers|skipped: the build has no host harness (MATLAB build)" >>"$rows"
fi

# The exact lane sine/cosine against the library's sincos, under each
# library build (the tunable forces the baseline build).
if [ -x "$build/bench/bench_exact_sincos" ]; then
  echo "the exact lane sine/cosine ..." >&2
  args=(--rounds "$rounds")
  [ -s "$build/bench/sincos_args.bin" ] && args+=(--sincos-args "$build/bench/sincos_args.bin")
  "$build/bench/bench_exact_sincos" "${args[@]}" >>"$rows"
  GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "$build/bench/bench_exact_sincos" "${args[@]}" >>"$rows"
fi

if [ -x "$build/bench/bench_linearize_mujoco" ]; then
  echo "the four-link linearization against MuJoCo's mjd_transitionFD ..." >&2
  "$build/bench/bench_linearize_mujoco" --rounds "$rounds" >>"$rows"
fi

octave_section="Octave: chain4_rollout_many against plain Octave; small calls against empty modules"
if ! command -v octave-cli >/dev/null; then
  echo "@note|$octave_section|skipped: octave-cli not found" >>"$rows"
elif [ ! -f "$build/octave/chain4_rollout_many.mex" ]; then
  echo "@note|$octave_section|skipped: the Octave modules were not built (no mkoctfile)" >>"$rows"
else
  echo "the Octave benchmarks ..." >&2
  octave-cli --norc --no-history --no-window-system --eval "
    addpath('$build/octave'); addpath('$build/bench/octave'); addpath('$repo_root/bench/octave');
    addpath('$repo_root/tests/octave');
    bench_octave($rounds)" </dev/null >>"$rows"
  echo "chain4_rollout_sequence and chain4_linearize in Octave ..." >&2
  octave-cli --norc --no-history --no-window-system --eval "
    addpath('$build/octave'); addpath('$repo_root/bench/octave');
    bench_sequence_linearize($rounds)" </dev/null >>"$rows"
fi

# The Python package (the venv scripts/test_python.sh makes) against the
# empty binding and the Octave module, and threads=4 against one call.
python_section="Python: chain4_rollout_many against the empty binding, the Octave module and threads"
venv_python=$repo_root/build/python-venv/bin/python
if ! "$venv_python" -c 'import pendulum_chain' 2>/dev/null; then
  echo "@note|$python_section|skipped: no pendulum_chain in build/python-venv (scripts/test_python.sh makes it)" >>"$rows"
else
  echo "the Python benchmarks ..." >&2
  octave_args=()
  if command -v octave-cli >/dev/null && [ -f "$build/octave/chain4_rollout_many.mex" ]; then
    octave_args=(--octave "$(command -v octave-cli)" --modules "$build/octave")
  fi
  (cd "$repo_root/bench/python" &&
    "$venv_python" bench_python.py --rounds "$rounds" "${octave_args[@]}") >>"$rows"
fi

# A row's reading as printed: the ratio in words, without the project's
# internal targets that some peers still append ("(target >= 30x)"): a
# target printed without a verdict reads as a claim.
awk_reading='function reading(r) { gsub(/ *\(target [^)]*\)/, "", r); return r }'

# One table: a block per section, a line per contender, then the notes.
text_table() {
  awk -F'|' '
    '"$awk_reading"'
    function header(s) { if (s != section) { section = s; printf "\n%s\n", s } }
    $1 == "@row" {
      header($2)
      if (!($5 in units) || units[$5] != $2) {
        printf "  %-36s %9s %17s %9s %15s  %s\n", "contender", "median", "p25-p75", "median /", "per-round", "(times in " $5 ")"
        printf "  %-36s %9s %17s %9s %15s\n", "", "time", "of times", "module", "ratio p25-p75"
        units[$5] = $2
      }
      printf "  %-36s %9s %17s %9.3g %15s  %s\n", $3, sprintf("%.4g", $6), sprintf("%.4g-%.4g", $7, $8), $9, sprintf("%.3g-%.3g", $10, $11), reading($12)
    }
    $1 == "@note" { header($2); printf "  - %s\n", $3 }
  ' "$rows"
}

markdown_table() {
  echo "# Benchmark results"
  echo
  echo "CPU: $cpu. Date: $when. Modules built from commit $commit."
  echo "chain4_rollout_many's lane path on this CPU: $lane_path. sincos variant: $sincos_variant."
  echo "Command: \`scripts/bench.sh --rounds $rounds\`."
  echo
  echo "$rounds interleaved rounds: round r runs every contender once, the order rotated. Two"
  echo "statistics, kept apart: \"median / module median\" is the contender's median time over"
  echo "the module's median time; \"per-round ratio p25-p75\" is the spread of the ratio of the two"
  echo "times taken within each round. They are different statistics, so on a busy machine the"
  echo "first can lie outside the second."
  awk -F'|' '
    '"$awk_reading"'
    function header(s) {
      if (s == section) return
      section = s; intable = 0
      printf "\n## %s\n\n", s
    }
    $1 == "@row" {
      header($2)
      if (!intable) {
        printf "| contender | what | median time (%s) | p25-p75 of times | median / module median | per-round ratio p25-p75 | reading |\n", $5
        print "|---|---|---:|---:|---:|---:|---|"
        intable = 1
      }
      printf "| %s | %s | %.4g | %.4g-%.4g | %.3g | %.3g-%.3g | %s |\n", $3, $4, $6, $7, $8, $9, $10, $11, reading($12)
    }
    $1 == "@note" { header($2); if (intable) { print ""; intable = 0 } ; printf "- %s\n", $3 }
  ' "$rows"
}

# The run was disturbed when a timing's p25-p75 spans more than a tenth of
# its median.
spread_warning() {
  awk -F'|' '$1 == "@row" && $6 > 0 && ($8 - $7) > 0.1 * $6 { wide++ }
    END { if (wide) printf "%d of the timings have a p25-p75 spread above 10%% of their median: the machine was busy; repeat the run for firmer ratios.\n", wide }' "$rows"
}

text_table
echo
echo "median / module: the contender's median time over the module's median time."
echo "per-round ratio p25-p75: quartiles of the two times' ratio within each round; a"
echo "different statistic, which the ratio of medians can fall outside of on a busy machine."
warning=$(spread_warning)
[ -z "$warning" ] || printf '\n%s\n' "$warning"
if [ -n "$markdown" ]; then
  { markdown_table; [ -z "$warning" ] || printf '\n%s\n' "$warning"; } >"$markdown"
  echo "wrote $markdown" >&2
fi
