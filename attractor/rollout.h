// The recurrence of attractor_rollout: semi-implicit Euler rollout of the
// movement-primitive transformation system for `dims` independent
// attractors over `points` time points, free of host types, for the
// gateway, the tests and the benchmarks.
//
// Grouping: the rule of common/strict_arithmetic.h.
#pragma once

#include "attractor/attractor.h"
#include "common/interrupt_poll.h"

namespace attractor {

// Whether the velocities of every time point are kept, or only those of the
// latest one (a caller that does not return them): column c of the
// velocities needs only column c - 1, so one column of dims values can hold
// them all in turn, with the same arithmetic.
enum class Velocities { kAllColumns, kLatestColumn };

// positions are dims x points, column-major; velocities likewise, or a
// single column of dims values with Velocities::kLatestColumn, which ends
// holding the last time point's.  Column 0 holds y0 and yd0; column c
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
// of forcing only the columns 0 .. min(forcingColumns, points) - 2.
//
// interrupted (common/interrupt_poll.h) is asked every kInterruptPollUnits
// units, a unit being one dimension of one time step; a time step of at
// most that many dimensions is not split, so that its loop stays as plain
// as without the poll.  Returns false when it answered true: the loop
// stopped there and the outputs hold partial results.  Returns true
// otherwise.
// rollout's loop, compiled for one way of keeping the velocities.
template <Velocities kept>
inline bool rolloutKeeping(int dims, int points, const double* y0, const double* yd0,
                           const AttractorParameters& p, double* positions,
                           double* velocities, common::InterruptPoll interrupted) {
  const double* goal = p.goal;
  const double* goalVelocity = p.goalVelocity;
  const double alpha = p.alpha, beta = p.beta;
  const double* forcing = p.forcing;
  const int forcingColumns = p.forcingColumns;
  const double* amplitudes = p.amplitudes;
  const double tau = p.tau, dt = p.dt;
  if (points < 1 || dims < 1) return true;
  for (int j = 0; j < dims; ++j) {
    positions[j] = y0[j];
    velocities[j] = yd0[j];
  }
  const long stride = dims;
  constexpr bool allColumns = kept == Velocities::kAllColumns;
  const long velocityStride = allColumns ? stride : 0;
  common::InterruptBudget budget(interrupted);
  for (int c = 1; c < points; ++c) {
    const double remaining = static_cast<double>(points - c);
    const bool forced = c < forcingColumns;
    const double* x = positions + (c - 1) * stride;
    // With one column kept, v and vNext are the same storage: element j is
    // read before it is overwritten, and no other element is involved.
    const double* v = velocities + (c - 1) * velocityStride;
    const long in = (c - 1) * stride;
    double* xNext = positions + c * stride;
    double* vNext = velocities + c * velocityStride;
    const auto step = [&](int j) __attribute__((always_inline)) {
      const double scaledGoalVelocity = tau * goalVelocity[j];
      const double gi = goal[j] - (dt * scaledGoalVelocity) * remaining;
      const double fi = forced ? forcing[in + j] : 0.0;
      const double a = ((gi - x[j]) * beta + (scaledGoalVelocity - v[j]) / tau) * alpha +
                       fi * amplitudes[j];
      vNext[j] = ((a * tau) * tau) * dt + v[j];
      xNext[j] = vNext[j] * dt + x[j];
    };
    if (dims <= common::kInterruptPollUnits) {
      // A column within one poll's budget runs whole, and counts as dims
      // units.
      for (int j = 0; j < dims; ++j) step(j);
      if (budget.spend(dims)) return false;
    } else {
      // Written out rather than through common::PolledStretches: with the
      // helper, GCC orders the operands of this function's commutative
      // operations differently, and a NaN met by another NaN changes its sign.
      for (int j = 0; j < dims;) {
        const int end = j + budget.stretch(dims - j);
        const int begin = j;
        for (; j < end; ++j) step(j);
        if (budget.spend(end - begin)) return false;
      }
    }
  }
  return true;
}

inline bool rollout(int dims, int points, const double* y0, const double* yd0,
                    const AttractorParameters& p, double* positions, double* velocities,
                    Velocities kept = Velocities::kAllColumns,
                    common::InterruptPoll interrupted = nullptr) {
  if (kept == Velocities::kAllColumns)
    return rolloutKeeping<Velocities::kAllColumns>(dims, points, y0, yd0, p, positions,
                                                   velocities, interrupted);
  return rolloutKeeping<Velocities::kLatestColumn>(dims, points, y0, yd0, p, positions,
                                                   velocities, interrupted);
}

}  // namespace attractor
