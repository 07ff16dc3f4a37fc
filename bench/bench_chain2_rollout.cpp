// The one-chain rollout loop of chain2_rollout against its sincos floor,
// measured in the same run:
//   floor:    the C library's sincos alone on the rollout's own arguments
//             (theta1 and q2 of every sub-step, recorded by running the
//             loop's arithmetic), two independent calls per sub-step;
//   chained:  the same calls, each argument made to wait for the previous
//             call's sine (+ 0 * s), as the rollout's own calls must wait
//             for the state they are taken of;
//   rollout:  chain2::rollout, limits off, and rollout_limits with limits on
//             (bounds the chain crosses, so both branches run);
//   perstep:  the same Euler loop on forwardTheta1, the plain kernel that
//             forms every parameter product again at each sub-step.
// Prints ns per sub-step of each and its ratios to the floor, to the chained
// floor and to the rollout: medians over the repetitions, run interleaved:
//   bench_chain2_rollout --benchmark_repetitions=15
//     --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "chain2/forward_theta1.h"
#include "chain2/rollout.h"

namespace {

// One call's inputs.  Each contender reads them from an object the compiler
// has lost track of (benchmark::DoNotOptimize), as the module reads its
// inputs from the host's arrays: no parameter product folds at compile time.
struct Inputs {
  double masses[2] = {1.0, 0.75};
  double lengths[2] = {1.0, 0.8};
  double inertias[2] = {0.08, 0.04};
  double gravity[1] = {9.81};
  double damping[2] = {0.1, 0.05};
  double state[4] = {-2.0, 0.5, 0.7, -0.3};
  double torques[2] = {0.4, -0.2};
  // Bounds the swinging chain leaves and re-enters (theta1 swings about 0).
  double limits[4] = {0.9, 0.0, 0.5, 0.0};
  double gains[4] = {20.0, 0.5, 10.0, 0.2};
  double dt = 1e-4;
  chain2::ChainParameters parameters() const {
    return {masses, lengths, inertias, gravity, damping};
  }
};

struct Outcome {
  double out[6];
};

void rolloutOff(const Inputs& in, Outcome& r, int nsteps) {
  chain2::rollout(in.state, in.torques, nsteps, false, in.dt, in.parameters(), nullptr, nullptr,
                  r.out);
}

void rolloutLimits(const Inputs& in, Outcome& r, int nsteps) {
  chain2::rollout(in.state, in.torques, nsteps, false, in.dt, in.parameters(), in.limits,
                  in.gains, r.out);
}

// The rollout's Euler loop (limits off) on the plain kernel, kept out of
// line as the module's loop once called it.
__attribute__((noinline)) void plainKernel(const double* x, const double* tau,
                                           const chain2::ChainParameters& p, double* qdd) {
  chain2::forwardTheta1(x, tau, p, qdd);
}

void perStep(const Inputs& in, Outcome& r, int nsteps) {
  const chain2::ChainParameters p = in.parameters();
  const double dt = in.dt;
  double x[4] = {common::kPi + in.state[0], in.state[1], in.state[2], in.state[3]};
  double qdd[2] = {NAN, NAN};
  for (int step = 0; step < nsteps; ++step) {
    plainKernel(x, in.torques, p, qdd);
    x[0] = dt * x[1] + x[0];
    x[1] = dt * qdd[0] + x[1];
    x[2] = dt * x[3] + x[2];
    x[3] = dt * qdd[1] + x[3];
  }
  r.out[0] = x[0] - common::kPi;
  r.out[1] = x[1];
  r.out[2] = x[2];
  r.out[3] = x[3];
  r.out[4] = 0.0;
  r.out[5] = 0.0;
}

// theta1, q2 of every sub-step of the limits-off rollout, in call order.
const std::vector<double>& sincosArguments(const Inputs& in, int nsteps) {
  static std::map<int, std::vector<double>> recorded;
  std::vector<double>& args = recorded[nsteps];
  if (!args.empty()) return args;
  args.reserve(2 * static_cast<size_t>(nsteps));
  const double dt = in.dt;
  double x[4] = {common::kPi + in.state[0], in.state[1], in.state[2], in.state[3]};
  double qdd[2];
  for (int step = 0; step < nsteps; ++step) {
    args.push_back(x[0]);
    args.push_back(x[2]);
    chain2::forwardTheta1(x, in.torques, in.parameters(), qdd);
    x[0] = dt * x[1] + x[0];
    x[1] = dt * qdd[0] + x[1];
    x[2] = dt * x[3] + x[2];
    x[3] = dt * qdd[1] + x[3];
  }
  // The recording followed the module's loop only if it ends where the
  // loop does.
  Outcome r;
  rolloutOff(in, r, nsteps);
  const double end[4] = {x[0] - common::kPi, x[1], x[2], x[3]};
  if (memcmp(end, r.out, sizeof end) != 0) {
    fprintf(stderr, "the recorded trajectory left the rollout's\n");
    abort();
  }
  return args;
}

void sincosFloor(const Inputs& in, Outcome& r, int nsteps) {
  const std::vector<double>& args = sincosArguments(in, nsteps);
  double sum = 0;
  for (double a : args) {
    double s, c;
    sincos(a, &s, &c);
    sum += s + c;
  }
  r.out[0] = sum;
}

void sincosChained(const Inputs& in, Outcome& r, int nsteps) {
  const std::vector<double>& args = sincosArguments(in, nsteps);
  double s = 0, c = 0, sum = 0;
  for (double a : args) {
    sincos(a + 0.0 * s, &s, &c);
    sum += c;
  }
  r.out[0] = sum + s;
}

template <void (*Contender)(const Inputs&, Outcome&, int)>
void runContender(benchmark::State& state) {
  const int nsteps = static_cast<int>(state.range(0));
  Inputs in;
  benchmark::DoNotOptimize(in);
  if (Contender == sincosFloor || Contender == sincosChained)
    sincosArguments(in, nsteps);  // recorded before timing
  Outcome r;
  for (auto _ : state) {
    Contender(in, r, nsteps);
    benchmark::DoNotOptimize(r.out);
    benchmark::ClobberMemory();
  }
  state.counters["sub_steps"] = nsteps;
}

// Collects ns per sub-step of every repetition by benchmark name while
// printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      nsPerStep[run.run_name.str()].push_back(run.GetAdjustedRealTime() /
                                              run.counters.at("sub_steps"));
    }
  }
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

 private:
  std::map<std::string, std::vector<double>> nsPerStep;
};

const char* const kContenders[] = {"floor", "chained", "rollout", "rollout_limits", "perstep"};
const char* const kSizes[] = {"100000", "10"};

}  // namespace

#define CHAIN2_ROLLOUT_SIZES ->Arg(100000)->Arg(10)
BENCHMARK(runContender<sincosFloor>)->Name("floor") CHAIN2_ROLLOUT_SIZES;
BENCHMARK(runContender<sincosChained>)->Name("chained") CHAIN2_ROLLOUT_SIZES;
BENCHMARK(runContender<rolloutOff>)->Name("rollout") CHAIN2_ROLLOUT_SIZES;
BENCHMARK(runContender<rolloutLimits>)->Name("rollout_limits") CHAIN2_ROLLOUT_SIZES;
BENCHMARK(runContender<perStep>)->Name("perstep") CHAIN2_ROLLOUT_SIZES;

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\nns per sub-step, median of the repetitions; ratios to the floor, the chained\n"
         "floor and the rollout\n");
  printf("%-8s %-15s %5s %9s %8s %9s %9s\n", "nsteps", "what", "reps", "ns/step", "/floor",
         "/chained", "/rollout");
  for (const char* size : kSizes) {
    const std::string suffix = std::string("/") + size;
    const double floorNs = reporter.median("floor" + suffix);
    const double chainedNs = reporter.median("chained" + suffix);
    const double rolloutNs = reporter.median("rollout" + suffix);
    for (const char* what : kContenders) {
      const double ns = reporter.median(what + suffix);
      if (ns == 0) continue;
      printf("%-8s %-15s %5zu %9.2f", size, what, reporter.repetitions(what + suffix), ns);
      for (double base : {floorNs, chainedNs, rolloutNs}) {
        if (base > 0) printf(" %9.3f", ns / base); else printf(" %9s", "-");
      }
      printf("\n");
    }
  }
  benchmark::Shutdown();
  return 0;
}
