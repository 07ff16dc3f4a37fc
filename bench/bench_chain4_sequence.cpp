// The sequence rollout and the linearization loop against the batch
// rollout doing the same work, all on the lane path the module takes on
// this CPU:
//   sequence:    one sequence call, N = 4000, H = 50 intervals of 50 sub-steps;
//   per_interval: 50 batch calls of 50 sub-steps, each rolling on from the
//                previous call's states (rows 1-8 copied back, as a caller
//                does);
//   one_batch:   one batch call of 2500 sub-steps (no trajectory);
//   linearize:   one linearization of N = 10^4 samples;
//   evaluations: its 25 evaluations as 25 acceleration-mode batch calls of
//                N samples on prepared points, without the differences.
// Repetitions run interleaved; the ratios are of the medians, e.g.
//   bench_chain4_sequence --benchmark_repetitions=15
//     --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "chain4/chain4.h"
#include "chain4/linearize.h"
#include "chain4/rollout_many_paths.h"
#include "chain4/rollout_sequence.h"

namespace {

const double kMasses[4] = {4, 3, 2, 1};
const double kLengths[4] = {1, 1, 1, 1};
const double kInertias[4] = {0.3, 0.3, 0.3, 0.3};
const double kGravity[1] = {9.81};
const double kDamping[4] = {0.5, 0.5, 0.5, 0.5};
const chain4::ChainParameters kParameters = {kMasses, kLengths, kInertias, kGravity, kDamping};
// With 50 sub-steps to an interval, each interval covers 50 * 1e-3 = 0.05 time units, and the 50
// intervals cover 2.5.
const double kDt = 1e-3;
// Each of the three rollout contenders advances 4000 * 50 * 50 = 10 million sample-steps per
// iteration, so their times compare directly.
constexpr int kSamples = 4000, kIntervals = 50, kSubSteps = 50;
constexpr int kLinearized = 10000;

// Chosen once at start-up and passed to every contender, so the ratios never mix lane paths.
const chain4::LanePath kPath = chain4::fastestLanePath();

// The fixed seed gives the same values on every run; a different seed for each array keeps states
// and torques from repeating one sequence.
std::vector<double> uniform(size_t count, double scale, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-scale, scale);
  std::vector<double> v(count);
  for (double& x : v) x = u(rng);
  return v;
}

// Shared by the three rollout contenders, which leave states and torques unchanged. States hold 8
// values per sample; torques hold 4 per interval, with all intervals of one sample adjacent.
struct Horizon {
  std::vector<double> states = uniform(8 * kSamples, 1, 1);
  std::vector<double> torques = uniform(4L * kIntervals * kSamples, 20, 2);
  std::vector<double> trajectory = std::vector<double>(8L * kIntervals * kSamples);
  std::vector<double> accelerations = std::vector<double>(4L * kIntervals * kSamples);
  // The batch calls' inputs and outputs.
  std::vector<double> from = std::vector<double>(8 * kSamples);
  std::vector<double> intervalTorques = std::vector<double>(4 * kSamples);
  std::vector<double> out = std::vector<double>(12 * kSamples);
};
Horizon& horizon() {
  // Built on the first call, so the arrays are not filled when no rollout benchmark runs.
  static Horizon h;
  return h;
}

void sequence(Horizon& h) {
  chain4::rolloutSequence(kPath, kSamples, h.states.data(), h.torques.data(), kIntervals, kSubSteps,
                          kDt, kParameters, h.trajectory.data(), h.accelerations.data());
}

void perInterval(Horizon& h) {
  // Works on a copy, so every timed iteration starts from the same states.
  std::copy(h.states.begin(), h.states.end(), h.from.begin());
  for (int i = 0; i < kIntervals; ++i) {
    // Gathers interval i of every sample into one contiguous batch. For i = 3, j = 2 the source
    // starts at 4 * (3 + 50 * 2) = 412 and the destination at 8.
    for (int j = 0; j < kSamples; ++j)
      for (int k = 0; k < 4; ++k)
        h.intervalTorques[4 * j + k] = h.torques[4 * (i + kIntervals * j) + k];
    chain4::rolloutMany(kPath, kSamples, h.from.data(), h.intervalTorques.data(), kSubSteps, false,
                        kDt, kParameters, h.out.data());
    // Each output column has 12 values, of which only the first 8 are the state to roll on from.
    // Both copying loops are part of the measured time.
    for (int j = 0; j < kSamples; ++j)
      for (int k = 0; k < 8; ++k) h.from[8 * j + k] = h.out[12 * j + k];
  }
}

void oneBatch(Horizon& h) {
  chain4::rolloutMany(kPath, kSamples, h.states.data(), h.torques.data(), kIntervals * kSubSteps,
                      false, kDt, kParameters, h.out.data());
}

// The states and torques are declared before the point batches because members are initialised in
// declaration order and the batches start as copies of them.
struct Points {
  std::vector<double> states = uniform(8 * kLinearized, 1, 3);
  std::vector<double> torques = uniform(4 * kLinearized, 5, 4);
  std::vector<double> qdd = std::vector<double>(4 * kLinearized);
  std::vector<double> A = std::vector<double>(32 * kLinearized);
  std::vector<double> B = std::vector<double>(16 * kLinearized);
  // The 25 batches of evaluation points, moved as the linearization moves
  // them, and one output.
  std::vector<std::vector<double>> pointStates, pointTorques;
  std::vector<double> f = std::vector<double>(4 * kLinearized);
  // Batch 0 keeps the unmoved points; the other 24 are overwritten, two for each of the 12
  // coordinates (8 state values, then 4 torques).
  Points() : pointStates(25, states), pointTorques(25, torques) {
    for (int j = 0; j < kLinearized; ++j) {
      double w[12];
      for (int k = 0; k < 8; ++k) w[k] = states[8 * j + k];
      for (int k = 0; k < 4; ++k) w[8 + k] = torques[4 * j + k];
      const auto store = [&](int e) {
        for (int m = 0; m < 8; ++m) pointStates[e][8 * j + m] = w[m];
        for (int m = 0; m < 4; ++m) pointTorques[e][4 * j + m] = w[8 + m];
      };
      // Coordinate k fills batches 1 + 2k and 2 + 2k: 1 and 2 for k = 0, up to 23 and 24 for k =
      // 11. The moves are applied to w in place, not to a saved value, so any rounding left in one
      // coordinate carries into the batches of the later ones.
      for (int k = 0; k < 12; ++k) {
        w[k] = chain4::kDifferenceStep + w[k];
        store(1 + 2 * k);
        w[k] = w[k] - chain4::kDifferenceDivisor;
        store(2 + 2 * k);
        w[k] = chain4::kDifferenceStep + w[k];
      }
    }
  }
};
Points& points() {
  static Points p;
  return p;
}

void linearize(Points& p) {
  chain4::linearize(kPath, kLinearized, p.states.data(), p.torques.data(), kParameters,
                    p.qdd.data(), p.A.data(), p.B.data());
}

void evaluations(Points& p) {
  // Acceleration mode writes 4 values per sample, so f is smaller than a rollout's output; each
  // batch overwrites the one before.
  for (int e = 0; e < 25; ++e)
    chain4::rolloutMany(kPath, kLinearized, p.pointStates[e].data(), p.pointTorques[e].data(), 1,
                        true, 1, kParameters, p.f.data());
}

template <typename Work, Work& (*work)(), void (*run)(Work&)>
void timed(benchmark::State& state) {
  // Fetched before the loop, so building the inputs is not timed.
  Work& w = work();
  for (auto _ : state) {
    run(w);
    // Makes the compiler treat the output arrays as observed, so their stores cannot be dropped.
    benchmark::ClobberMemory();
  }
}

// Median adjusted real time of every repetition, by benchmark name.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The base class still prints the usual table. Only plain iterations are then kept, since the
    // library's aggregate rows (mean, median, deviation) would distort the median.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times[run.run_name.str()].push_back(run.GetAdjustedRealTime());
  }
  // Returns 0 for a benchmark that did not run, for example one filtered out. Sorts a copy; 15
  // repetitions give v[7], and 4 give the mean of v[1] and v[2].
  double median(const std::string& name) const {
    const auto found = times.find(name);
    if (found == times.end()) return 0;
    std::vector<double> v = found->second;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
  }
  std::map<std::string, std::vector<double>> times;
};

}  // namespace

// The names given here are the keys main looks up. All five share one unit, so it cancels in the
// ratios.
BENCHMARK(timed<Horizon, horizon, sequence>)->Name("sequence")->Unit(benchmark::kMillisecond);
BENCHMARK(timed<Horizon, horizon, perInterval>)
    ->Name("per_interval")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(timed<Horizon, horizon, oneBatch>)->Name("one_batch")->Unit(benchmark::kMillisecond);
BENCHMARK(timed<Points, points, linearize>)->Name("linearize")->Unit(benchmark::kMillisecond);
BENCHMARK(timed<Points, points, evaluations>)->Name("evaluations")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Must come before the run, as it reads the benchmark flags from the command line.
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double seq = reporter.median("sequence"), per = reporter.median("per_interval");
  const double one = reporter.median("one_batch"), lin = reporter.median("linearize");
  const double ev = reporter.median("evaluations");
  printf("\nlane path: %s; medians of the repetitions\n", chain4::lanePathName(kPath));
  // A ratio line is printed only if all its medians exist, which also avoids dividing by zero.
  // per_interval / sequence above 1 means the single sequence call was faster.
  if (seq > 0 && per > 0 && one > 0)
    printf(
        "N = %d, H = %d x %d sub-steps: per_interval / sequence = %.3f, "
        "sequence / one_batch = %.3f\n",
        kSamples, kIntervals, kSubSteps, per / seq, seq / one);
  if (lin > 0 && ev > 0) printf("N = %d: evaluations / linearize = %.3f\n", kLinearized, ev / lin);
  return 0;
}
