// The batch rollout loop of chain4_rollout_many against peers measured in
// the same run:
//   floor:  the C library's sincos alone on the rollout's own arguments
//           (recorded from a scalar run), four per sample-step;
//   avx2, avx512: the lane paths the module takes (skipped where the CPU
//           does not run them);
//   entry:  the same Euler loop calling the out-of-line forwardModelQuadLink,
//           which forms the parameter products at every sub-step;
//   lu:     the same loop on the inverse model's M and h, solved by Eigen's
//           partial-pivot LU.
// Prints the time per sample-step of each and its ratios to the scalar core
// loop and to the floor: medians over the repetitions, run interleaved, e.g.
//   bench_chain4_rollout_many --benchmark_repetitions=15
//     --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <Eigen/Dense>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/chain4_lu_peer.h"
#include "chain4/chain4.h"
#include "chain4/rollout_many.h"
#include "chain4/rollout_many_paths.h"

namespace {

const double kMasses[4] = {4, 3, 2, 1};
const double kLengths[4] = {2, 2, 2, 2};
const double kInertias[4] = {1, 2, 3, 4};
const double kGravity[1] = {10};
const double kDamping[4] = {1, 2, 3, 4};
const chain4::ChainParameters kParameters = {kMasses, kLengths, kInertias, kGravity, kDamping};
// Short sub-steps keep the chains on bounded trajectories.
const double kDt = 1e-4;

struct Batch {
  int samples;
  std::vector<double> states, torques, out;
  explicit Batch(int n) : samples(n), states(8 * n), torques(4 * n), out(12 * n) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    for (double& v : states) v = u(rng);
    for (double& v : torques) v = 5 * u(rng);
  }
};

void core(Batch& b, int nsteps) {
  chain4::rolloutMany(b.samples, b.states.data(), b.torques.data(), nsteps, false, kDt,
                      kParameters, b.out.data());
}

template <chain4::LanePath path>
void lanes(Batch& b, int nsteps) {
  chain4::rolloutMany(path, b.samples, b.states.data(), b.torques.data(), nsteps, false, kDt,
                      kParameters, b.out.data());
}

// The four sincos arguments of every sample-step of the rollout, in the
// scalar loop's order: theta1, q2, q3, q4 of each sub-step, sample by
// sample.  (The Euler loop on the forward model's entry follows the core
// loop's trajectory to the bit.)  Recorded once per batch size.
const std::vector<double>& sincosArguments(const Batch& b, int nsteps) {
  static std::map<std::pair<int, int>, std::vector<double>> recorded;
  std::vector<double>& args = recorded[{b.samples, nsteps}];
  if (!args.empty()) return args;
  args.reserve(static_cast<size_t>(4) * b.samples * nsteps);
  for (int j = 0; j < b.samples; ++j) {
    const double* x = &b.states[8 * j];
    double angles[4] = {common::kPi + x[0], x[2], x[4], x[6]};
    double rates[4] = {x[1], x[3], x[5], x[7]};
    double qdd[4], h[4];
    for (int step = 0; step < nsteps; ++step) {
      args.insert(args.end(), angles, angles + 4);
      forwardModelQuadLink(angles, rates, &b.torques[4 * j], kParameters, qdd, h);
      for (int k = 0; k < 4; ++k) {
        angles[k] = angles[k] + kDt * rates[k];
        rates[k] = rates[k] + kDt * qdd[k];
      }
    }
  }
  return args;
}

void sincosFloor(Batch& b, int nsteps) {
  const std::vector<double>& args = sincosArguments(b, nsteps);
  double sum = 0;
  for (double a : args) {
    double s, c;
    sincos(a, &s, &c);
    sum += s + c;
  }
  b.out[0] = sum;
}

void entryPeer(Batch& b, int nsteps) {
  for (int j = 0; j < b.samples; ++j) {
    const double* x = &b.states[8 * j];
    double angles[4] = {common::kPi + x[0], x[2], x[4], x[6]};
    double rates[4] = {x[1], x[3], x[5], x[7]};
    double qdd[4], h[4];
    for (int step = 0; step < nsteps; ++step) {
      forwardModelQuadLink(angles, rates, &b.torques[4 * j], kParameters, qdd, h);
      for (int k = 0; k < 4; ++k) {
        angles[k] += kDt * rates[k];
        rates[k] += kDt * qdd[k];
      }
    }
    for (int k = 0; k < 4; ++k) b.out[12 * j + k] = angles[k] + rates[k] - h[k];
  }
}

void luPeer(Batch& b, int nsteps) {
  bench::luRollout(b.samples, b.states.data(), b.torques.data(), nsteps, kDt, kParameters,
                   b.out.data());
}

// A lane path this CPU does not run is reported as skipped.
template <void (*Rollout)(Batch&, int)>
bool runsHere() {
  if (Rollout == lanes<chain4::LanePath::avx2>)
    return chain4::lanePathRuns(chain4::LanePath::avx2);
  if (Rollout == lanes<chain4::LanePath::avx512>)
    return chain4::lanePathRuns(chain4::LanePath::avx512);
  return true;
}

template <void (*Rollout)(Batch&, int)>
void runRollout(benchmark::State& state) {
  if (!runsHere<Rollout>()) {
    state.SkipWithError("this CPU does not run this lane path");
    return;
  }
  Batch batch(static_cast<int>(state.range(0)));
  const int nsteps = static_cast<int>(state.range(1));
  if (Rollout == sincosFloor) sincosArguments(batch, nsteps);  // recorded before timing
  for (auto _ : state) {
    Rollout(batch, nsteps);
    benchmark::DoNotOptimize(batch.out.data());
    benchmark::ClobberMemory();
  }
  state.counters["sample_steps"] = static_cast<double>(batch.samples) * nsteps;
}

// Collects ns per sample-step of every repetition by benchmark name while
// printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double steps = run.counters.at("sample_steps");
      // Adjusted real time is per iteration in the run's time unit (ns).
      nsPerStep[run.run_name.str()].push_back(run.GetAdjustedRealTime() / steps);
    }
  }
  // The median repetition of `name`, or 0 when it did not run.
  double median(const std::string& name) const {
    const auto found = nsPerStep.find(name);
    if (found == nsPerStep.end()) return 0;
    std::vector<double> v = found->second;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
  }
  size_t repetitions(const std::string& name) const {
    const auto found = nsPerStep.find(name);
    return found == nsPerStep.end() ? 0 : found->second.size();
  }
  std::map<std::string, std::vector<double>> nsPerStep;
};

const char* const kContenders[] = {"floor", "avx512", "avx2", "core", "entry", "lu"};
const char* const kSizes[] = {"10000/100", "1000/1000", "100/100", "10/10"};

}  // namespace

#define CHAIN4_ROLLOUT_SIZES \
  ->Args({10000, 100})->Args({1000, 1000})->Args({100, 100})->Args({10, 10})
BENCHMARK(runRollout<sincosFloor>)->Name("floor") CHAIN4_ROLLOUT_SIZES;
BENCHMARK(runRollout<lanes<chain4::LanePath::avx512>>)->Name("avx512") CHAIN4_ROLLOUT_SIZES;
BENCHMARK(runRollout<lanes<chain4::LanePath::avx2>>)->Name("avx2") CHAIN4_ROLLOUT_SIZES;
BENCHMARK(runRollout<core>)->Name("core") CHAIN4_ROLLOUT_SIZES;
BENCHMARK(runRollout<entryPeer>)->Name("entry") CHAIN4_ROLLOUT_SIZES;
BENCHMARK(runRollout<luPeer>)->Name("lu") CHAIN4_ROLLOUT_SIZES;

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\nns per sample-step, median of the repetitions; ratio to the floor and to core\n");
  printf("module path on this CPU: %s\n", chain4::lanePathName(chain4::fastestLanePath()));
  printf("%-10s %-8s %5s %12s %9s %9s\n", "N/nsteps", "what", "reps", "ns/step", "/floor",
         "/core");
  for (const char* size : kSizes) {
    const std::string suffix = std::string("/") + size;
    const double floorNs = reporter.median("floor" + suffix);
    const double coreNs = reporter.median("core" + suffix);
    for (const char* what : kContenders) {
      const double ns = reporter.median(what + suffix);
      if (ns == 0) continue;
      printf("%-10s %-8s %5zu %12.2f", size, what, reporter.repetitions(what + suffix), ns);
      if (floorNs > 0) printf(" %9.3f", ns / floorNs); else printf(" %9s", "-");
      if (coreNs > 0) printf(" %9.3f", ns / coreNs); else printf(" %9s", "-");
      printf("\n");
    }
  }
  benchmark::Shutdown();
  return 0;
}
