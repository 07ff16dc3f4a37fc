// The generic peer of the batch rollout, for both rollout benchmarks: the
// same explicit
// Euler loop on the inverse model's M and h, the accelerations from Eigen's
// partial-pivot LU of M.  Writes the state-mode block of each sample (final
// state, then -h of the last sub-step), as chain4_rollout_many does.
#pragma once

#include <Eigen/Dense>

#include "chain4/chain4.h"

namespace bench {

inline void luRollout(int samples, const double* states, const double* torques, int nsteps,
                      double dt, const chain4::ChainParameters& p, double* out) {
  for (int j = 0; j < samples; ++j) {
    double x[8];
    for (int k = 0; k < 8; ++k) x[k] = states[8 * j + k];
    const Eigen::Map<const Eigen::Vector4d> tau(&torques[4 * j]);
    Eigen::Matrix4d M;
    Eigen::Vector4d h = Eigen::Vector4d::Constant(NAN);
    for (int step = 0; step < nsteps; ++step) {
      inverseModelQuadLink(x, p, M.data(), h.data());
      const Eigen::Vector4d qdd = M.partialPivLu().solve(tau - h);
      for (int k = 0; k < 4; ++k) {
        x[2 * k] += dt * x[2 * k + 1];
        x[2 * k + 1] += dt * qdd(k);
      }
    }
    double* block = out + 12 * j;
    for (int k = 0; k < 8; ++k) block[k] = x[k];
    for (int k = 0; k < 4; ++k) block[8 + k] = -h(k);
  }
}

}  // namespace bench
