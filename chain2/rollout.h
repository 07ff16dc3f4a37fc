// The two-link rollout loop of chain2_rollout: explicit Euler sub-steps
// under constant torques with the optional soft joint-limit law, free of
// host types, for the gateway, the tests and the benchmarks.
//
// Grouping: the rule of common/strict_arithmetic.h.
#pragma once

#include <math.h>

#include "chain2/chain2.h"
#include "chain2/forward_theta1.h"
#include "common/interrupt_poll.h"

namespace chain2 {

// The limit law: a spring towards the band and a damper towards the rate
// value, added to the torque of a joint whose angle has left
// [-bound, bound]; below the band first, so a negative bound can add both
// terms.
inline double limitedTorque(double torque, double angle, double rate, double bound,
                            double rateValue, double stiffness, double damperGain) {
  double effective = torque;
  if (-bound > angle)
    effective = (stiffness * (-bound - angle) + damperGain * (-rateValue - rate)) + torque;
  if (angle > bound)
    effective = effective + (stiffness * (bound - angle) + damperGain * (rateValue - rate));
  return effective;
}

// Rolls one chain forward by nsteps explicit Euler sub-steps of length dt
// (nsteps and accelerationMode from common/rollout_schedule.h).
//   state:   q1, qd1, q2, qd2;  torques: tau1, tau2
//   limits:  null for limits off, else L1..L4: angle bound and rate value
//            per joint, the first bound compared with theta1 = pi + q1
//   gains:   with limits, K1..K4: spring and damper gain per joint
//   out:     acceleration mode: qdd1, qdd2 of the last sub-step (NaN when
//            none runs); state mode: q1, qd1, q2, qd2, 0, 0 after it.
// theta1 is carried across the sub-steps and q1 = theta1 - pi written at
// the end.
//
// interrupted (common/interrupt_poll.h) is asked every kInterruptPollUnits
// sub-steps.  Returns false when it answered true: the loop stopped there
// and nothing was written to `out`.  Returns true otherwise.
inline bool rollout(const double* state, const double* torques, int nsteps,
                    bool accelerationMode, double dt, const ChainParameters& p,
                    const double* limits, const double* gains, double* out,
                    common::InterruptPoll interrupted = nullptr) {
  using common::kPi;
  // theta1, qd1, q2, qd2: the first angle is carried in the model's frame.
  double x[4] = {kPi + state[0], state[1], state[2], state[3]};
  double qdd[2] = {NAN, NAN};
  const ParameterProducts k = parameterProducts(p);  // the same for every sub-step
  common::InterruptBudget budget(interrupted);
  common::PolledStretches stretch(budget, nsteps, 1);
  while (stretch.next()) {
    for (int step = stretch.begin; step < stretch.end; ++step) {
      double effective[2] = {torques[0], torques[1]};
      if (limits) {
        effective[0] = limitedTorque(torques[0], x[0], x[1], limits[0], limits[1], gains[0],
                                     gains[1]);
        effective[1] = limitedTorque(torques[1], x[2], x[3], limits[2], limits[3], gains[2],
                                     gains[3]);
      }
      forwardTheta1(x, effective, k, qdd);
      // Explicit Euler: each angle moves with its rate from before the step.
      x[0] = dt * x[1] + x[0];
      x[1] = dt * qdd[0] + x[1];
      x[2] = dt * x[3] + x[2];
      x[3] = dt * qdd[1] + x[3];
    }
  }
  if (stretch.stopped) return false;

  if (accelerationMode) {
    out[0] = qdd[0];
    out[1] = qdd[1];
  } else {
    out[0] = x[0] - kPi;
    out[1] = x[1];
    out[2] = x[2];
    out[3] = x[3];
    out[4] = 0.0;
    out[5] = 0.0;
  }
  return true;
}

}  // namespace chain2
