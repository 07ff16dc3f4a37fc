// The sub-step count and output mode rule shared by the rollouts of both
// chains (chain4_rollout_many, chain2_rollout): the gateways derive both
// from T and dt and hand them to the host-free loops.
//
// Grouping: each quotient and sum is one IEEE double operation, as written.
#pragma once

#include <math.h>

namespace common {

// nsteps = round(T / dt): the quotient in double precision, rounded half
// away from zero, as a 32-bit signed integer.  A NaN, infinite or
// out-of-range quotient gives no sub-step (0); a negative count also means
// that no sub-step runs.
inline int rolloutStepCount(double T, double dt) {
  const double steps = round(T / dt);
  if (!(steps >= -2147483648.0 && steps <= 2147483647.0)) return 0;
  return static_cast<int>(steps);
}

// Acceleration mode: T equals 1 within 0.001, each side rounded as written.
// Every other T, NaN included, is state mode.
inline bool rolloutAccelerationMode(double T) {
  return T - 0.001 < 1.0 && T + 0.001 > 1.0;
}

// The output a host asks for: by the rule on T (the MEX hosts), or named
// by the caller whatever T is.
enum class RolloutMode { byT, state, acceleration };

inline bool rolloutAccelerationMode(double T, RolloutMode mode) {
  if (mode == RolloutMode::byT) return rolloutAccelerationMode(T);
  return mode == RolloutMode::acceleration;
}

}  // namespace common
