// The call rules of the four-link linearization (chain4/linearize.h), on
// sizes only, for any host: how many samples and output values a call has,
// and its working set.  A host checks the inputs, forms the plan, creates
// the three outputs of plan.qddValues, plan.stateDerivativeValues and
// plan.torqueDerivativeValues doubles and runs chain4::linearize.
#pragma once

#include <limits.h>
#include <stddef.h>

#include "common/working_set.h"

namespace chain4 {

// Most samples a call may have (the loops count them in an int and index
// the outputs in a long).
constexpr size_t kMaxLinearizeSamples = INT_MAX;

struct LinearizePlan {
  int samples;                    // N, the columns of the states
  size_t qddValues;               // 4 N
  size_t stateDerivativeValues;   // 4 x 8 x N
  size_t torqueDerivativeValues;  // 4 x 4 x N
  // Inputs: the states and torques as given; outputs: the three arrays; no
  // scratch (the lanes stage in a few kilobytes of stack).
  common::WorkingSet workingSet;
};

// samples: at most kMaxLinearizeSamples; stateValues and torqueValues: the
// elements of those two inputs as given.
inline LinearizePlan planLinearize(size_t samples, size_t stateValues, size_t torqueValues) {
  using common::bytesTimes;
  LinearizePlan plan;
  plan.samples = static_cast<int>(samples);
  plan.qddValues = bytesTimes(samples, 4);
  plan.stateDerivativeValues = bytesTimes(samples, 32);
  plan.torqueDerivativeValues = bytesTimes(samples, 16);
  plan.workingSet.inputBytes =
      bytesTimes(common::bytesPlus(stateValues, torqueValues), sizeof(double));
  plan.workingSet.outputBytes =
      bytesTimes(common::bytesPlus(common::bytesPlus(plan.qddValues, plan.stateDerivativeValues),
                                   plan.torqueDerivativeValues),
                 sizeof(double));
  plan.workingSet.scratchBytes = 0;
  return plan;
}

}  // namespace chain4
