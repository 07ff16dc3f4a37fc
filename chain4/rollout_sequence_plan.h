// The call rules of a sequence rollout (chain4/rollout_sequence.h), on sizes
// and scalars only, for any host: how many samples, intervals, sub-steps
// and output values a call has, and its working set.  A host checks the
// inputs (torques holding 4 values per interval and sample), forms the plan,
// creates the outputs of plan.trajectoryValues and, when asked for,
// plan.accelerationValues doubles and runs chain4::rolloutSequence with the
// plan's counts.
#pragma once

#include <limits.h>
#include <stddef.h>

#include "common/rollout_schedule.h"
#include "common/working_set.h"

namespace chain4 {

// Most samples, and most intervals, a call may have (the loops count them in
// an int and index the outputs in a long).
constexpr size_t kMaxSequenceSamples = INT_MAX;
constexpr size_t kMaxSequenceIntervals = INT_MAX;

struct RolloutSequencePlan {
  int samples;                // N, the columns of the states
  int intervals;              // H
  int nsteps;                 // round(Tinterval / dt) per interval; 0 or below: none
  size_t trajectoryValues;    // 8 H N: the state at every interval's end
  size_t accelerationValues;  // 4 H N when asked for, else 0
  // Inputs: the states and torques as given; outputs: the trajectory and,
  // when asked for, the accelerations; no scratch.  A count that overflows
  // saturates (common/working_set.h), which no memory check lets through.
  common::WorkingSet workingSet;
};

// samples, intervals: at most kMaxSequenceSamples, kMaxSequenceIntervals;
// stateValues and torqueValues: the elements of those two inputs as given.
inline RolloutSequencePlan planRolloutSequence(size_t samples, size_t intervals, size_t stateValues,
                                               size_t torqueValues, double Tinterval, double dt,
                                               bool withAccelerations) {
  using common::bytesTimes;
  RolloutSequencePlan plan;
  plan.samples = static_cast<int>(samples);
  plan.intervals = static_cast<int>(intervals);
  plan.nsteps = common::rolloutStepCount(Tinterval, dt);
  const size_t points = bytesTimes(samples, intervals);
  plan.trajectoryValues = bytesTimes(points, 8);
  plan.accelerationValues = withAccelerations ? bytesTimes(points, 4) : 0;
  plan.workingSet.inputBytes =
      bytesTimes(common::bytesPlus(stateValues, torqueValues), sizeof(double));
  plan.workingSet.outputBytes =
      bytesTimes(common::bytesPlus(plan.trajectoryValues, plan.accelerationValues), sizeof(double));
  plan.workingSet.scratchBytes = 0;
  return plan;
}

}  // namespace chain4
