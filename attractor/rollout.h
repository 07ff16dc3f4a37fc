// The recurrence of attractor_rollout: semi-implicit Euler rollout of the
// movement-primitive transformation system for `dims` independent
// attractors over `points` time points, free of host types, for the
// gateway, the tests and the benchmarks.
//
// Grouping: every parenthesis and the left-to-right order of each chain of
// operations (a + b + c is (a + b) + c) are part of the result; swapping
// the two operands of a single + or * cannot change a value (only which of
// two NaN operands comes through, which the compiler decides).
#pragma once

#include "attractor/attractor.h"

namespace attractor {

// positions and velocities are dims x points, column-major.  Column 0 holds
// y0 and yd0; column c (c = 1 .. points - 1) follows from column c - 1 with
//   r  = points - c
//   gi = goal[j] - (dt * (tau * goalVelocity[j])) * r
//   fi = forcing(j, c - 1) while c < forcingColumns, else 0
//   a  = ((gi - x) * beta + (tau * goalVelocity[j] - v) / tau) * alpha
//        + fi * amplitudes[j]
//   v' = ((a * tau) * tau) * dt + v
//   x' = v' * dt + x
// each operation rounded on its own, in exactly this order.  goal,
// goalVelocity, amplitudes and forcing are read only when points >= 2, and
// of forcing only the columns 0 .. min(forcingColumns, points) - 2.
inline void rollout(int dims, int points, const double* y0, const double* yd0,
                    const AttractorParameters& p, double* positions, double* velocities) {
  const double* goal = p.goal;
  const double* goalVelocity = p.goalVelocity;
  const double alpha = p.alpha, beta = p.beta;
  const double* forcing = p.forcing;
  const int forcingColumns = p.forcingColumns;
  const double* amplitudes = p.amplitudes;
  const double tau = p.tau, dt = p.dt;
  if (points < 1 || dims < 1) return;
  for (int j = 0; j < dims; ++j) {
    positions[j] = y0[j];
    velocities[j] = yd0[j];
  }
  const long stride = dims;
  for (int c = 1; c < points; ++c) {
    const double remaining = static_cast<double>(points - c);
    const bool forced = c < forcingColumns;
    const double* x = positions + (c - 1) * stride;
    const double* v = velocities + (c - 1) * stride;
    const long in = (c - 1) * stride;
    double* xNext = positions + c * stride;
    double* vNext = velocities + c * stride;
    for (int j = 0; j < dims; ++j) {
      const double scaledGoalVelocity = tau * goalVelocity[j];
      const double gi = goal[j] - (dt * scaledGoalVelocity) * remaining;
      const double fi = forced ? forcing[in + j] : 0.0;
      const double a = ((gi - x[j]) * beta + (scaledGoalVelocity - v[j]) / tau) * alpha +
                       fi * amplitudes[j];
      vNext[j] = ((a * tau) * tau) * dt + v[j];
      xNext[j] = vNext[j] * dt + x[j];
    }
  }
}

}  // namespace attractor
