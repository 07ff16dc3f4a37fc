// Eight samples per lane group in 512-bit AVX-512 registers; called only on
// CPUs that run AVX-512F and DQ.  The lane code alone is compiled for AVX-512: the target
// is pushed after every shared header has been read, so no inline function
// that other sources share is ever emitted here for AVX-512.  No fused
// multiply-add ever: -ffp-contract=off forbids contraction and the export
// check scans the built module for FMA instructions.  The build gives this
// file -fno-builtin-sincos.
#include <math.h>
#include <string.h>

#include "chain4/rollout_many_lane_groups.h"
#include "chain4/terms.h"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
#include "chain4/rollout_many_lanes.h"

namespace chain4 {
namespace lanes {

typedef double Lanes8 __attribute__((vector_size(64)));

bool rolloutGroupsAvx512(int groups, const double* states, const double* torques, int nsteps,
                         bool accelerationMode, double dt, const LinkConstants& c,
                         const double negDamping[4], double* out,
                         common::InterruptBudget& budget) {
  return rolloutGroups<Lanes8>(groups, states, torques, nsteps, accelerationMode, dt, c,
                                negDamping, out, budget);
}

}  // namespace lanes
}  // namespace chain4
#pragma GCC pop_options
