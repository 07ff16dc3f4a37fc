// The sequence rollout loop: many four-link chains, each under a sequence
// of torques held over equal intervals, with the state at the end of every
// interval.  Free of host types, on plain arrays; every sub-step is the
// batch rollout's (chain4/rollout_many.h), by the same compiled loop.
//
// Grouping: the rule of common/strict_arithmetic.h.
#pragma once

#include "chain4/rollout_many.h"
#include "chain4/rollout_many_paths.h"
#include "chain4/rollout_results.h"

namespace chain4 {

// The sequence's results: sample j's state at the end of interval i at
// trajectory + 8 * (i + intervals * j), its accelerations at
// accelerations + 4 * (i + intervals * j); accelerations may be null.
inline RolloutResults rolloutSequenceResults(int intervals, double* trajectory,
                                             double* accelerations) {
  const long H = intervals;
  return {{trajectory, 8 * H, 8},
          {nullptr, 0, 0},
          {accelerations, accelerations ? 4 * H : 0, accelerations ? 4 : 0}};
}

// Rolls `samples` chains from their states through `intervals` intervals of
// nsteps explicit Euler sub-steps of length dt each.
//   states:        8 values per sample, q1, qd1, q2, qd2, q3, qd3, q4, qd4
//   torques:       4 values per interval and sample, sample j's torques of
//                  interval i at 4 * (i + intervals * j), held over it
//   trajectory:    8 values per interval and sample, the state at the
//                  interval's end (q1 = theta1 - pi)
//   accelerations: null, or 4 values per interval and sample, the
//                  accelerations of the interval's last sub-step
// theta1 = pi + q1 is formed once per sample and carried across sub-steps
// and intervals; q1 is only written.  So interval i of a sample whose
// torques are the same in every interval holds, bit for bit, what
// rolloutMany gives it for (i + 1) * nsteps sub-steps.  With nsteps <= 0 no
// sub-step runs: every interval holds the start state through pi + q1 - pi
// and NaN accelerations.  nsteps comes from common::rolloutStepCount.
//
// Polled as rolloutMany is, a unit being one sub-step of one sample and the
// writing of one interval's results of one sample.  False: the poll asked to
// stop, and the outputs hold partial results.
inline bool rolloutSequence(int samples, const double* states, const double* torques, int intervals,
                            int nsteps, double dt, const ChainParameters& p, double* trajectory,
                            double* accelerations, common::InterruptBudget& budget) {
  return rolloutIntervals(samples, states, torques, 4L * intervals, intervals, nsteps, dt, p,
                          rolloutSequenceResults(intervals, trajectory, accelerations), budget);
}

inline bool rolloutSequence(int samples, const double* states, const double* torques, int intervals,
                            int nsteps, double dt, const ChainParameters& p, double* trajectory,
                            double* accelerations, common::InterruptPoll interrupted = nullptr) {
  common::InterruptBudget budget(interrupted);
  return rolloutSequence(samples, states, torques, intervals, nsteps, dt, p, trajectory,
                         accelerations, budget);
}

// The same on `path` (chain4/rollout_many_paths.h): lane groups of 4 or 8
// samples through the batch rollout's lane loop, the scalar loop for the
// rest and for every sample whose results hold a NaN; the same bits on
// every path, polled as the scalar loop polls.
bool rolloutSequence(LanePath path, int samples, const double* states, const double* torques,
                     int intervals, int nsteps, double dt, const ChainParameters& p,
                     double* trajectory, double* accelerations,
                     common::InterruptPoll interrupted = nullptr);

}  // namespace chain4
