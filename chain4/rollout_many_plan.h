// The call rules of chain4_rollout_many, on sizes and scalars only, for any
// host: how many samples, sub-steps and output values a call has, its
// output mode and its working set.  A host checks the inputs, forms the
// plan, creates one output column of plan.outputValues doubles and runs
// chain4::rolloutMany (chain4/rollout_many_paths.h) with the plan's counts.
#pragma once

#include <stddef.h>

#include "chain4/rollout_results.h"
#include "common/rollout_schedule.h"
#include "common/working_set.h"

namespace chain4 {

// One sample's block in the output column.  State mode: its final q1, qd1,
// ..., q4, qd4, then the passive torques -h1 .. -h4 of the last sub-step
// (evaluated at its starting state).  Acceleration mode: qdd1 .. qdd4 of the
// last sub-step.  Every loop, lane path and thread range writes this layout.
constexpr int kStateBlockValues = 12;
constexpr int kPassiveAt = 8;  // within a state-mode block
constexpr int kAccelerationBlockValues = 4;

constexpr int rolloutBlockValues(bool accelerationMode) {
  return accelerationMode ? kAccelerationBlockValues : kStateBlockValues;
}

// Where the rollout loops write the blocks starting at `out`
// (chain4/rollout_results.h).
inline RolloutResults rolloutManyBlocks(bool accelerationMode, double* out) {
  if (accelerationMode)
    return {{nullptr, 0, 0}, {nullptr, 0, 0}, {out, kAccelerationBlockValues, 0}};
  return {{out, kStateBlockValues, 0}, {out + kPassiveAt, kStateBlockValues, 0}, {nullptr, 0, 0}};
}

// Most samples (columns of the states) a call may have: its output, the
// larger block per sample, and every element index stay within a 32-bit
// signed int.  A host refuses wider states before it plans.
constexpr size_t kMaxSamples = 2147483647 / kStateBlockValues;

struct RolloutManyPlan {
  int samples;            // N, the columns of the states
  int nsteps;             // round(T / dt); 0 or below: no sub-step runs
  bool accelerationMode;  // T within 0.001 of 1, unless the host names the mode
  int outputValues;       // N blocks (rolloutBlockValues) in one column
  // Inputs: the states and torques as given (the parameter inputs are a few
  // values); outputs: the one column; no scratch.
  common::WorkingSet workingSet;
};

// samples: the columns of the states, at most kMaxSamples; stateValues and
// torqueValues: the elements of those two inputs as given, which the host
// holds whatever the call reads of them.
inline RolloutManyPlan planRolloutMany(size_t samples, size_t stateValues, size_t torqueValues,
                                       double T, double dt,
                                       common::RolloutMode mode = common::RolloutMode::byT) {
  RolloutManyPlan plan;
  plan.samples = static_cast<int>(samples);
  plan.nsteps = common::rolloutStepCount(T, dt);
  plan.accelerationMode = common::rolloutAccelerationMode(T, mode);
  plan.outputValues = rolloutBlockValues(plan.accelerationMode) * plan.samples;
  plan.workingSet.inputBytes =
      common::bytesTimes(common::bytesPlus(stateValues, torqueValues), sizeof(double));
  plan.workingSet.outputBytes =
      common::bytesTimes(static_cast<size_t>(plan.outputValues), sizeof(double));
  plan.workingSet.scratchBytes = 0;
  return plan;
}

}  // namespace chain4
