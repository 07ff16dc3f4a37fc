// The movement-primitive attractor: the parameters of its transformation
// system, for the attractor_rollout gateway, the tests and the benchmarks.
// The recurrence itself sits in attractor/rollout.h.
//
// Each of D independent dimensions is a second-order attractor pulled by a
// spring towards a goal moving at constant velocity, damped towards that
// goal velocity and driven by a forcing term supplied column by column.
#pragma once

#include "common/strict_arithmetic.h"

namespace attractor {

// Pointers to the caller's arrays (D values each, forcing D x
// forcingColumns column-major) and the scalars by value.
struct AttractorParameters {
  const double* goal;          // g
  const double* goalVelocity;  // gd
  double alpha;
  double beta;
  const double* forcing;       // F
  int forcingColumns;          // columns of F
  const double* amplitudes;    // w
  double tau;
  double dt;
};

}  // namespace attractor
