// The entries of the per-target lane sources, called by rollout_many_paths.cpp
// only after it has checked that the CPU runs their instruction set.
#pragma once

#include "chain4/terms.h"
#include "common/interrupt_poll.h"

namespace chain4 {
namespace lanes {

// Rolls groups * W consecutive samples (W = 4 for AVX2, 8 for AVX-512).
// c: the link constants; negDamping: -d_k; the other arguments as for
// chain4::rolloutMany, the budget's units counted as there (a sub-step of a
// group is W units).  False: the budget's poll asked to stop, and the loop
// stopped there.
bool rolloutGroupsAvx2(int groups, const double* states, const double* torques, int nsteps,
                       bool accelerationMode, double dt, const LinkConstants& c,
                       const double negDamping[4], double* out,
                       common::InterruptBudget& budget);
bool rolloutGroupsAvx512(int groups, const double* states, const double* torques, int nsteps,
                         bool accelerationMode, double dt, const LinkConstants& c,
                         const double negDamping[4], double* out,
                         common::InterruptBudget& budget);

}  // namespace lanes
}  // namespace chain4
