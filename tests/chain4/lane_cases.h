// The chains and random samples the lane-path tests of the four-link loops
// share, and the fixture that runs a test on every lane path this CPU has.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "chain4/chain4.h"
#include "chain4/rollout_many_paths.h"

namespace lane_cases {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

struct Chain {
  double m[4], l[4], I[4], g, d[4];
  chain4::ChainParameters parameters() const { return {m, l, I, &g, d}; }
};

// The worked example's chain; one with link lengths of many magnitudes and a
// negative gravity; a massless one, whose singular mass matrix fills every
// block with infinities and NaNs; and two whose NaN and infinite parameters
// meet the samples' own NaNs of the other sign (which of two NaNs an
// operation passes on depends on its operand order).
const Chain kChains[] = {
    {{4, 3, 2, 1}, {2, 2, 2, 2}, {1, 2, 3, 4}, 10, {1, 2, 3, 4}},
    {{0.5, 7, 1e-2, 3}, {0.3, 1.7, 1e-3, 25}, {0.01, 4, 1e-6, 9}, -9.81, {0, 0.2, -1e-3, 50}},
    {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, 10, {1, 1, 1, 1}},
    {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, -kNan, {1, 1, 1, 1}},
    {{1, 1, -kNan, 1}, {1, kInf, 1, 1}, {1, 1, 1, 1}, 3, {1, kNan, 1, -kInf}},
};

// Random samples: mostly moderate ones, some with angles far outside one
// turn (sincos takes its slow range reduction there), and some holding a
// NaN, an infinity, a signed zero or a huge or subnormal value among finite
// ones.
struct Samples {
  std::vector<double> states, torques;
  explicit Samples(int n, unsigned seed) : states(8 * n), torques(4 * n) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::uniform_int_distribution<int> kind(0, 19), slot(0, 7);
    const double odd[] = {kNan, -kNan, kInf, -kInf, 0.0, -0.0, 1e300, 4e-320, 1e22};
    for (int j = 0; j < n; ++j) {
      double* x = &states[8 * j];
      for (int k = 0; k < 8; ++k) x[k] = (k % 2 ? 6 : 3) * u(rng);
      for (int k = 0; k < 4; ++k) torques[4 * j + k] = 10 * u(rng);
      const int which = kind(rng);
      if (which == 0) {
        for (int k = 0; k < 8; k += 2) x[k] *= 1e5;
      } else if (which == 1) {
        x[slot(rng)] = odd[std::uniform_int_distribution<int>(0, 8)(rng)];
      } else if (which == 2) {
        torques[4 * j + slot(rng) / 2] = odd[std::uniform_int_distribution<int>(0, 3)(rng)];
      }
    }
  }
};

// Runs a test once per lane path; a path this CPU does not run is skipped.
class LanePathTest : public ::testing::TestWithParam<chain4::LanePath> {
 protected:
  void SetUp() override {
    if (!chain4::lanePathRuns(GetParam()))
      GTEST_SKIP() << chain4::lanePathName(GetParam()) << " does not run on this CPU";
  }
};

}  // namespace lane_cases
