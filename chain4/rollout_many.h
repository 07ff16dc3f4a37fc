// The batch rollout loop of chain4_rollout_many (samples, then explicit
// Euler sub-steps), free of host types: for the gateway, the tests and the
// benchmarks, on plain arrays.
//
// Grouping: the rule of common/strict_arithmetic.h.
#pragma once

#include <math.h>

#include "chain4/chain4.h"
#include "chain4/rollout_many_plan.h"
#include "chain4/rollout_results.h"
#include "chain4/solve.h"
#include "common/interrupt_poll.h"

namespace chain4 {

// The scalar loop of the sequence rollout (chain4/rollout_sequence.h):
// rolloutMany's loop below, through `intervals` intervals per sample, the
// torques of interval i of sample j at torques + j * torquesPerSample +
// 4 * i, theta1 carried across sub-steps and intervals, the results of every
// interval written where `out` says (chain4/rollout_results.h).  Its units
// of work are one sub-step of one sample and the writing of one interval's
// results of one sample.  noipa: every caller in a program runs the one
// compiled copy, unspecialised.  (rolloutMany keeps its own loop: its
// compiled code, and so the NaN bits it gives, stay as they were; the
// tests hold the two loops to the same bytes.)
__attribute__((noipa)) inline bool rolloutIntervals(int samples, const double* states,
                                                    const double* torques,
                                                    long torquesPerSample, int intervals,
                                                    int nsteps, double dt,
                                                    const ChainParameters& p,
                                                    const RolloutResults& out,
                                                    common::InterruptBudget& budget) {
  using common::kPi;
  double r[4], negDamping[4];
  linkCentres(p, r);
  negatedDamping(p.damping, negDamping);

  for (int j = 0; j < samples; ++j) {
    const double* x = states + 8 * static_cast<long>(j);
    double theta1 = kPi + x[0];
    double q2 = x[2], q3 = x[4], q4 = x[6];
    double qd[4] = {x[1], x[3], x[5], x[7]};
    double qdd[4] = {NAN, NAN, NAN, NAN};
    double passive[4] = {NAN, NAN, NAN, NAN};
    ParameterProducts c;
    if (nsteps > 0) parameterProductsFromCentres(p, r, &c);

    for (int i = 0; i < intervals; ++i) {
      const double* t = torques + j * torquesPerSample + 4 * static_cast<long>(i);
      const double tau[4] = {t[0], t[1], t[2], t[3]};
      if (nsteps > 0) {
        double n[4], qdStart[4];
        common::PolledStretches stretch(budget, nsteps, 1);
        while (stretch.next()) {
          for (int step = stretch.begin; step < stretch.end; ++step) {
            forwardTheta1(theta1, q2, q3, q4, qd, tau, c, negDamping, qdd, n);
            eulerStep(dt, qdd, theta1, q2, q3, q4, qd, qdStart);
          }
        }
        if (stretch.stopped) return false;
        for (int k = 0; k < 4; ++k) passive[k] = negDamping[k] * qdStart[k] - n[k];
      }

      if (out.states.at) {
        double* block = out.states.of(j, i);
        block[0] = theta1 - kPi;
        block[1] = qd[0];
        block[2] = q2;
        block[3] = qd[1];
        block[4] = q3;
        block[5] = qd[2];
        block[6] = q4;
        block[7] = qd[3];
      }
      if (out.passive.at) {
        double* block = out.passive.of(j, i);
        for (int k = 0; k < 4; ++k) block[k] = passive[k];
      }
      if (out.accelerations.at) {
        double* block = out.accelerations.of(j, i);
        for (int k = 0; k < 4; ++k) block[k] = qdd[k];
      }
      if (budget.spend(1)) return false;
    }
  }
  return true;
}

// Rolls `samples` four-link chains forward by `nsteps` explicit Euler
// sub-steps of length dt under constant torques.
//   states:   8 values per sample, q1, qd1, q2, qd2, q3, qd3, q4, qd4
//   torques:  4 values per sample
//   out:      one block per sample, laid out as chain4/rollout_many_plan.h
//             says (rolloutBlockValues, rolloutManyBlocks).
// theta1 = pi + q1 is carried across the sub-steps and q1 = theta1 - pi
// written at the end.  With nsteps <= 0 nothing is evaluated: the state
// comes back through pi + q1 - pi and the never-computed accelerations and
// passive torques are NaN.  samples * kStateBlockValues must fit an int.
// nsteps and accelerationMode come from common/rollout_schedule.h.
//
// interrupted (common/interrupt_poll.h) is asked every kInterruptPollUnits
// units, a unit being one sub-step of one sample and, so that a batch of
// samples without sub-steps is polled too, the writing of one sample's
// block.  Returns false when it answered true: the loop stopped there and
// `out` holds partial results.  Returns true when every sample is done.
// With a budget instead of a poll, the units are counted in that budget,
// which the caller shares with other loops of the same call (the lane
// paths, chain4/rollout_many_paths.h).  Kept out of line, so that every
// caller in a program runs the one compiled copy: which of two NaN operands
// comes through is then the same for the lane paths' own calls and for
// anyone comparing with them.
__attribute__((noinline)) inline bool rolloutMany(int samples, const double* states,
                                                  const double* torques, int nsteps,
                                                  bool accelerationMode, double dt,
                                                  const ChainParameters& p, double* out,
                                                  common::InterruptBudget& budget) {
  using common::kPi;
  double r[4], negDamping[4];
  linkCentres(p, r);
  negatedDamping(p.damping, negDamping);

  for (int j = 0; j < samples; ++j) {
    const double* x = states + 8 * j;
    const double tau[4] = {torques[4 * j], torques[4 * j + 1], torques[4 * j + 2],
                           torques[4 * j + 3]};
    double theta1 = kPi + x[0];
    double q2 = x[2], q3 = x[4], q4 = x[6];
    double qd[4] = {x[1], x[3], x[5], x[7]};
    double qdd[4] = {NAN, NAN, NAN, NAN};
    double passive[4] = {NAN, NAN, NAN, NAN};

    if (nsteps > 0) {
      ParameterProducts c;
      parameterProductsFromCentres(p, r, &c);
      double n[4], qdStart[4];
      common::PolledStretches stretch(budget, nsteps, 1);
      while (stretch.next()) {
        for (int step = stretch.begin; step < stretch.end; ++step) {
          forwardTheta1(theta1, q2, q3, q4, qd, tau, c, negDamping, qdd, n);
          eulerStep(dt, qdd, theta1, q2, q3, q4, qd, qdStart);
        }
      }
      if (stretch.stopped) return false;
      for (int k = 0; k < 4; ++k) passive[k] = negDamping[k] * qdStart[k] - n[k];
    }

    if (accelerationMode) {
      double* block = out + kAccelerationBlockValues * j;
      for (int k = 0; k < 4; ++k) block[k] = qdd[k];
    } else {
      double* block = out + kStateBlockValues * j;
      block[0] = theta1 - kPi;
      block[1] = qd[0];
      block[2] = q2;
      block[3] = qd[1];
      block[4] = q3;
      block[5] = qd[2];
      block[6] = q4;
      block[7] = qd[3];
      for (int k = 0; k < 4; ++k) block[kPassiveAt + k] = passive[k];
    }
    if (budget.spend(1)) return false;
  }
  return true;
}

inline bool rolloutMany(int samples, const double* states, const double* torques, int nsteps,
                        bool accelerationMode, double dt, const ChainParameters& p,
                        double* out, common::InterruptPoll interrupted = nullptr) {
  common::InterruptBudget budget(interrupted);
  return rolloutMany(samples, states, torques, nsteps, accelerationMode, dt, p, out, budget);
}

}  // namespace chain4
