// The batched four-link linearization loop: for many samples, the
// accelerations and their central differences with respect to the state and
// the torques.  Free of host types, on plain arrays; every evaluation is the
// batch rollout's first sub-step (chain4/rollout_many.h).
//
// Grouping: the rule of common/strict_arithmetic.h.
#pragma once

#include "chain4/linearize_step.h"
#include "chain4/rollout_many.h"
#include "chain4/rollout_many_paths.h"

namespace chain4 {

// One sample: x its state (8 values), u its torques (4).
//   qdd: 4 values, the accelerations at (x, u)
//   A:   32 values, column k (values 4k .. 4k + 3) the differences of qdd
//        with respect to state component k (q1, qd1, ..., q4, qd4)
//   B:   16 values, column k those with respect to torque k
// Each evaluation is what rolloutMany gives for one sub-step in acceleration
// mode at that point, theta1 = pi + q1 formed from the moved q1.  The
// columns are formed as the two-link linearization forms its own: on working
// copies of x and u, component k is moved to kDifferenceStep + x_k (the plus
// point), then less kDifferenceDivisor (the minus point), then
// kDifferenceStep is added back, each operation rounded, and not reset to
// x_k: later columns see the component as it came back.  Column k is
// (plus - minus) / kDifferenceDivisor.  25 evaluations.
inline void linearizeSample(const double* x, const double* u, const ChainParameters& p,
                            double qdd[4], double A[32], double B[16]) {
  const auto evaluate = [&p](const double* state, const double* torques, double* f) {
    rolloutMany(1, state, torques, 1, true, 1.0, p, f);
  };
  evaluate(x, u, qdd);
  double w[8] = {x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]};
  double v[4] = {u[0], u[1], u[2], u[3]};
  const auto differences = [&](double& component, double* column) {
    double plus[4], minus[4];
    component = kDifferenceStep + component;
    evaluate(w, v, plus);
    component = component - kDifferenceDivisor;
    evaluate(w, v, minus);
    component = kDifferenceStep + component;
    for (int r = 0; r < 4; ++r) column[r] = (plus[r] - minus[r]) / kDifferenceDivisor;
  };
  for (int k = 0; k < 8; ++k) differences(w[k], A + 4 * k);
  for (int k = 0; k < 4; ++k) differences(v[k], B + 4 * k);
}

// linearizeSample for `samples` samples: states 8 values each, torques 4;
// qdd, A and B 4, 32 and 16 values each.  Polled every kInterruptPollUnits
// units, a unit being one sample's linearization; false: the poll asked to
// stop, and the outputs hold partial results.
inline bool linearize(int samples, const double* states, const double* torques,
                      const ChainParameters& p, double* qdd, double* A, double* B,
                      common::InterruptBudget& budget) {
  for (int j = 0; j < samples; ++j) {
    const long at = j;
    linearizeSample(states + 8 * at, torques + 4 * at, p, qdd + 4 * at, A + 32 * at, B + 16 * at);
    if (budget.spend(1)) return false;
  }
  return true;
}

inline bool linearize(int samples, const double* states, const double* torques,
                      const ChainParameters& p, double* qdd, double* A, double* B,
                      common::InterruptPoll interrupted = nullptr) {
  common::InterruptBudget budget(interrupted);
  return linearize(samples, states, torques, p, qdd, A, B, budget);
}

// The same on `path` (chain4/rollout_many_paths.h): lane groups of 4 or 8
// samples, the scalar loop for the rest and for every sample whose results
// hold a NaN; the same bits on every path, polled as the scalar loop polls.
bool linearize(LanePath path, int samples, const double* states, const double* torques,
               const ChainParameters& p, double* qdd, double* A, double* B,
               common::InterruptPoll interrupted = nullptr);

}  // namespace chain4
