// The central-difference sweep of chain2_linearize: the two-link joint
// accelerations and their derivatives with respect to the state and the
// torques, free of host types, for the gateway, the tests and the
// benchmarks.
//
// Grouping: the rule of common/strict_arithmetic.h.
#pragma once

#include "chain2/chain2.h"

namespace chain2 {

// The difference step h, and 2h: both the step from +h to -h and the
// divisor of every difference quotient.
inline constexpr double kDifferenceStep = 1e-05;
inline constexpr double kDoubleStep = 2e-05;

// One derivative column: *component is an element of state or torques.
// The component is stepped +h, then -2h from there, then +h back, each step
// rounded, and is not restored to its saved value: later columns see
// whatever the round trip left.
inline void centralDifferenceColumn(double* component, const double* state,
                                    const double* torques, const ChainParameters& p,
                                    double* column) {
  double plus[2], minus[2];
  *component = kDifferenceStep + *component;
  forwardModelDoubleLink(state, torques, p, plus);
  *component = *component - kDoubleStep;
  forwardModelDoubleLink(state, torques, p, minus);
  *component = kDifferenceStep + *component;
  column[0] = (plus[0] - minus[0]) / kDoubleStep;
  column[1] = (plus[1] - minus[1]) / kDoubleStep;
}

// state: q1, qd1, q2, qd2;  torques: tau1, tau2
// qdd:            2 values, the accelerations at the given point, computed
//                 on the caller's arrays
// stateJacobian:  2 x 4, column-major, d qdd / d (q1, qd1, q2, qd2)
// torqueJacobian: 2 x 2, column-major, d qdd / d (tau1, tau2)
// The state and torques are copied before the sweep; qdd may not alias them.
inline void linearize(const double* state, const double* torques, const ChainParameters& p,
                      double* qdd, double* stateJacobian, double* torqueJacobian) {
  forwardModelDoubleLink(state, torques, p, qdd);

  double x[4] = {state[0], state[1], state[2], state[3]};
  double u[2] = {torques[0], torques[1]};
  for (int i = 0; i < 4; ++i) centralDifferenceColumn(&x[i], x, u, p, stateJacobian + 2 * i);
  for (int j = 0; j < 2; ++j) centralDifferenceColumn(&u[j], x, u, p, torqueJacobian + 2 * j);
}

}  // namespace chain2
