// The batch rollout loop of chain4_rollout_many against two peers measured
// in the same run:
//   entry: the same Euler loop calling the out-of-line forwardModelQuadLink,
//          which forms the link constants at every sub-step;
//   lu:    the same loop on the inverse model's M and h, solved by Eigen's
//          partial-pivot LU.
// Prints the time per sample-step of each and its ratio to the core loop
// (the fastest repetition of each, e.g. --benchmark_repetitions=5).
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <Eigen/Dense>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "chain4/chain4.h"
#include "chain4/rollout_many.h"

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
  for (int j = 0; j < b.samples; ++j) {
    double x[8];
    for (int k = 0; k < 8; ++k) x[k] = b.states[8 * j + k];
    const Eigen::Map<const Eigen::Vector4d> tau(&b.torques[4 * j]);
    Eigen::Matrix4d M;
    Eigen::Vector4d h;
    for (int step = 0; step < nsteps; ++step) {
      inverseModelQuadLink(x, kParameters, M.data(), h.data());
      const Eigen::Vector4d qdd = M.partialPivLu().solve(tau - h);
      for (int k = 0; k < 4; ++k) {
        x[2 * k] += kDt * x[2 * k + 1];
        x[2 * k + 1] += kDt * qdd(k);
      }
    }
    for (int k = 0; k < 4; ++k) b.out[12 * j + k] = x[2 * k] + x[2 * k + 1] - h(k);
  }
}

template <void (*Rollout)(Batch&, int)>
void runRollout(benchmark::State& state) {
  Batch batch(static_cast<int>(state.range(0)));
  const int nsteps = static_cast<int>(state.range(1));
  for (auto _ : state) {
    Rollout(batch, nsteps);
    benchmark::DoNotOptimize(batch.out.data());
    benchmark::ClobberMemory();
  }
  state.counters["sample_steps"] = static_cast<double>(batch.samples) * nsteps;
}

// Collects ns per sample-step by benchmark name while printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double steps = run.counters.at("sample_steps");
      // Adjusted real time is per iteration in the run's time unit (ns);
      // with repetitions the fastest counts.
      const double ns = run.GetAdjustedRealTime() / steps;
      const std::string name = run.run_name.str();
      const auto seen = nsPerStep.find(name);
      if (seen == nsPerStep.end() || ns < seen->second) nsPerStep[name] = ns;
    }
  }
  std::map<std::string, double> nsPerStep;
};

}  // namespace

BENCHMARK(runRollout<core>)->Name("core")->Args({1000, 1000})->Args({100, 100})->Args({10, 10});
BENCHMARK(runRollout<entryPeer>)->Name("entry")->Args({1000, 1000})->Args({100, 100})->Args({10, 10});
BENCHMARK(runRollout<luPeer>)->Name("lu")->Args({1000, 1000})->Args({100, 100})->Args({10, 10});

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\n%-12s %14s %14s %8s %14s %8s\n", "N/nsteps", "core ns/step", "entry ns/step",
         "ratio", "lu ns/step", "ratio");
  for (const char* size : {"1000/1000", "100/100", "10/10"}) {
    const std::string suffix = std::string("/") + size;
    const auto c = reporter.nsPerStep.find("core" + suffix);
    const auto e = reporter.nsPerStep.find("entry" + suffix);
    const auto l = reporter.nsPerStep.find("lu" + suffix);
    if (c == reporter.nsPerStep.end() || e == reporter.nsPerStep.end() ||
        l == reporter.nsPerStep.end())
      continue;
    printf("%-12s %14.1f %14.1f %8.2f %14.1f %8.2f\n", size, c->second, e->second,
           e->second / c->second, l->second, l->second / c->second);
  }
  benchmark::Shutdown();
  return 0;
}
