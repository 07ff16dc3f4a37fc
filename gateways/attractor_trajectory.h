// Semi-implicit Euler rollout of the movement-primitive transformation
// system: `dims` independent second-order attractors over `points` time
// points, each pulled by a spring towards a goal moving at constant velocity,
// damped towards that goal velocity, and driven by a forcing term supplied
// column by column.
#pragma once

// positions and velocities are dims x points, column-major; either may be
// null, and then it is not stored.  Column 0 holds y0 and yd0; column c
// (c = 1 .. points - 1) follows from column c - 1 with
//   r  = points - c
//   gi = goal[j] - (dt * (tau * goalVelocity[j])) * r
//   fi = forcing(j, c - 1) while c < forcingColumns, else 0
//   a  = ((gi - x) * beta + (tau * goalVelocity[j] - v) / tau) * alpha
//        + fi * amplitudes[j]
//   v' = ((a * tau) * tau) * dt + v
//   x' = v' * dt + x
// each operation rounded on its own, in exactly this order.  goal,
// goalVelocity, amplitudes and forcing are read only when points >= 2, and
// then only the forcing columns 0 .. min(forcingColumns, points) - 2.
//
// The dimensions do not interact; they are advanced in blocks of eight, so
// that the block's state lives in registers, the writes of one time point
// fill whole cache lines, and nothing is allocated.
inline void rolloutAttractor(int dims, int points, int forcingColumns,
                             const double* y0, const double* yd0,
                             const double* goal, const double* goalVelocity,
                             double alpha, double beta, const double* forcing,
                             const double* amplitudes, double tau, double dt,
                             double* positions, double* velocities) {
  enum { kBlock = 8 };
  const long stride = dims;
  for (int first = 0; first < dims; first += kBlock) {
    const int count = dims - first < kBlock ? dims - first : kBlock;
    double x[kBlock], v[kBlock];
    for (int i = 0; i < count; ++i) {
      x[i] = y0[first + i];
      v[i] = yd0[first + i];
      if (positions) positions[first + i] = x[i];
      if (velocities) velocities[first + i] = v[i];
    }
    for (int c = 1; c < points; ++c) {
      const double remaining = static_cast<double>(points - c);
      const bool forced = c < forcingColumns;
      const long out = c * stride + first;
      const long in = (c - 1) * stride + first;
      for (int i = 0; i < count; ++i) {
        const int j = first + i;
        const double scaledGoalVelocity = tau * goalVelocity[j];
        const double gi = goal[j] - (dt * scaledGoalVelocity) * remaining;
        const double fi = forced ? forcing[in + i] : 0.0;
        const double a = ((gi - x[i]) * beta + (scaledGoalVelocity - v[i]) / tau) * alpha +
                         fi * amplitudes[j];
        v[i] = ((a * tau) * tau) * dt + v[i];
        x[i] = v[i] * dt + x[i];
        if (positions) positions[out + i] = x[i];
        if (velocities) velocities[out + i] = v[i];
      }
    }
  }
}
