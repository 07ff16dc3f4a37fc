// The batch rollout every contender of the rollout benchmark runs: N chains
// with the project's example parameters, half of them near the hanging and
// half near the upright position, small random rates and random torques,
// from a fixed seed, rolled for T = 0.1 s in sub-steps of 1 ms.
#pragma once

#include <random>
#include <vector>

namespace bench {

const double kMasses[4] = {4, 3, 2, 1};
const double kLengths[4] = {2, 2, 2, 2};
const double kInertias[4] = {1, 2, 3, 4};
const double kGravity = 10;
const double kDamping[4] = {1, 2, 3, 4};
const double kDuration = 0.1;
const double kDt = 0.001;
const int kSteps = 100;  // round(kDuration / kDt)

struct Workload {
  int samples;
  std::vector<double> states;   // 8 x N, q1, qd1, ..., q4, qd4 per column
  std::vector<double> torques;  // 4 x N
};

// Even samples start near hanging (q1 near -pi), odd ones near upright.
inline Workload makeWorkload(int samples, unsigned seed = 20261218) {
  Workload w{samples, std::vector<double>(8 * static_cast<size_t>(samples)),
             std::vector<double>(4 * static_cast<size_t>(samples))};
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  const double pi = 3.141592653589793;
  for (int j = 0; j < samples; ++j) {
    double* x = &w.states[8 * static_cast<size_t>(j)];
    for (int k = 0; k < 4; ++k) {
      x[2 * k] = 0.2 * u(rng);
      x[2 * k + 1] = 0.5 * u(rng);
    }
    if (j % 2 == 0) x[0] -= pi;
    for (int k = 0; k < 4; ++k) w.torques[4 * static_cast<size_t>(j) + k] = 5 * u(rng);
  }
  return w;
}

}  // namespace bench
