// The call rules of attractor_rollout, on sizes and scalars only, for any
// host: the dimension count and time points of a call, which inputs it
// reads how far, which outputs it makes and its working set.  A host checks
// the forcing matrix F and the point count K, forms the plan, refuses a
// call whose outputs do not fit (outputsFit), checks the other inputs for
// the values the plan reads of them, creates the positions (dims x points)
// and the velocities (dims x velocityColumns), and the zeros when
// zerosReturned, and runs attractor::rollout (attractor/rollout.h) with
// plan.velocities.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "attractor/rollout.h"
#include "common/working_set.h"

namespace attractor {

struct RolloutPlan {
  int dims;    // D, the rows of F
  int points;  // K, truncated towards zero by the host's reading; below 1: 0
  // D x K below 2^31: every output and element index fit a 32-bit int.
  bool outputsFit;
  // Values read of y0 and yd0 (D), and of g, gd and w (D once there is a
  // step, K >= 2, else none).
  size_t startValues, stepValues;
  int outputCount;          // Y, and Yd and Z when requested (1 to 3)
  bool velocitiesReturned;  // Yd requested
  bool zerosReturned;       // Z requested
  // The velocities array the recurrence writes: all K columns when Yd is
  // returned, else only the latest column, freed after the call (K = 0: none).
  Velocities velocities;
  int velocityColumns;
  // Inputs: y0, yd0, g, gd, F and w as given; outputs: D x K values for
  // each output made; scratch: the one column of velocities kept when Yd is
  // not returned.
  common::WorkingSet workingSet;
};

// dims: the rows of F; points: K as read (truncated towards zero);
// outputsRequested: how many outputs the caller asked for (0 counts as
// one: the first output is always made); arrayInputValues: the elements of
// y0, yd0, g, gd, F and w together, as given.
inline RolloutPlan planRollout(int dims, int points, int outputsRequested,
                               size_t arrayInputValues) {
  RolloutPlan plan;
  plan.dims = dims;
  plan.points = points > 0 ? points : 0;
  plan.outputsFit = static_cast<int64_t>(dims) * plan.points <= INT32_MAX;
  plan.startValues = static_cast<size_t>(dims);
  plan.stepValues = plan.points >= 2 ? static_cast<size_t>(dims) : 0;
  plan.velocitiesReturned = outputsRequested >= 2;
  plan.zerosReturned = outputsRequested >= 3;
  plan.outputCount = 1 + (plan.velocitiesReturned ? 1 : 0) + (plan.zerosReturned ? 1 : 0);
  plan.velocities = plan.velocitiesReturned ? Velocities::kAllColumns : Velocities::kLatestColumn;
  plan.velocityColumns = plan.velocitiesReturned || plan.points < 1 ? plan.points : 1;
  const size_t outputBytes = common::bytesTimes(
      static_cast<size_t>(dims) * static_cast<size_t>(plan.points), sizeof(double));
  plan.workingSet.inputBytes = common::bytesTimes(arrayInputValues, sizeof(double));
  plan.workingSet.outputBytes = common::bytesTimes(outputBytes, plan.outputCount);
  plan.workingSet.scratchBytes =
      plan.velocitiesReturned ? 0 : common::bytesTimes(static_cast<size_t>(dims), sizeof(double));
  return plan;
}

}  // namespace attractor
