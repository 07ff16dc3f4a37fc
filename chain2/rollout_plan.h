// The call rules of chain2_rollout, on sizes and scalars only, for any
// host: the sub-step count, the output mode and size, and whether the joint
// limits are on.  A host checks the inputs, forms the plan, creates one
// output column of plan.outputValues doubles and runs chain2::rollout
// (chain2/rollout.h) with it, passing the limits and gains only when
// plan.limitsOn.  The call's working set is at most 6 output values and no
// scratch: nothing for a host to check.
#pragma once

#include <stddef.h>

#include "common/rollout_schedule.h"

namespace chain2 {

struct RolloutPlan {
  int nsteps;             // round(T / dt); 0 or below: no sub-step runs
  bool accelerationMode;  // T within 0.001 of 1, unless the host names the mode
  int outputValues;       // 2 accelerations, or the 6 values of the state
  bool limitsOn;          // then L1..L4 and K1..K4 are read
};

// limitRows: the rows of the limits input, gainColumns: the columns of the
// gains input, as given.  The limits are on when the limits have a row and
// the gains a column, the counts taken as they are (an empty input with a
// dimension beyond 2^31 follows the same rule: a 0 x n limits or an n x 0
// gains input turns the limits off; an n x 0 limits or 0 x n gains input,
// beside a partner that turns them on, holds fewer than the four values
// read).
inline RolloutPlan planRollout(double T, double dt, size_t limitRows, size_t gainColumns,
                               common::RolloutMode mode = common::RolloutMode::byT) {
  RolloutPlan plan;
  plan.nsteps = common::rolloutStepCount(T, dt);
  plan.accelerationMode = common::rolloutAccelerationMode(T, mode);
  plan.outputValues = plan.accelerationMode ? 2 : 6;
  plan.limitsOn = limitRows >= 1 && gainColumns >= 1;
  return plan;
}

}  // namespace chain2
