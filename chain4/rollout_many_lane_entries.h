// The lane paths of chain4_rollout_many: the entries of the per-target lane
// sources (x86-64 only), called through the table of rollout_many_paths.cpp
// only after it has checked that the CPU runs their instruction set, and
// everything their shared body (chain4/rollout_many_lane_body.h) needs,
// read here for the baseline before a lane source pushes its target.
#pragma once

#include <math.h>
#include <string.h>

#include "chain4/linearize_step.h"
#include "chain4/rollout_results.h"
#include "chain4/solve.h"
#include "chain4/terms.h"
#include "common/instruction_set.h"
#include "common/interrupt_poll.h"
#include "common/strict_arithmetic.h"

namespace chain4 {
namespace lanes {

// The sines and cosines of one lane vector of angles, W lanes:
// s[i] = sin x[i] and c[i] = cos x[i], each bit for bit what the C
// library's sincos gives for x[i].  The lane loop takes every sine and
// cosine through one such function, chosen once per call
// (exact_sincos::sincosLanes4() or sincosLanes8()).
using LaneSinCos = void (*)(const double* x, double* s, double* c);

// The entry of one lane source: rolls groups * W consecutive samples
// (W = 4 for AVX2, 8 for AVX-512).  c: the parameter products; negDamping:
// -d_k; the other arguments as for chain4::rolloutIntervals, the budget's
// units counted as there (a sub-step of a group is W units).  False: the
// budget's poll asked to stop, and the loop stopped there.
using LaneEntry = bool (*)(LaneSinCos sinCos, int groups, const double* states,
                           const double* torques, long torquesPerSample, int intervals,
                           int nsteps, double dt, const ParameterProducts& c,
                           const double negDamping[4], const RolloutResults& out,
                           common::InterruptBudget& budget);

// The linearization entry of one lane source: the central differences of
// groups * W consecutive samples (chain4/linearize.h), the budget spent W
// units a group.  False: the budget's poll asked to stop.
using LinearizeEntry = bool (*)(LaneSinCos sinCos, int groups, const double* states,
                                const double* torques, const ParameterProducts& c,
                                const double negDamping[4], double* qdd, double* A, double* B,
                                common::InterruptBudget& budget);

#if CHAIN_X86_64
bool rolloutGroupsAvx2(LaneSinCos sinCos, int groups, const double* states,
                       const double* torques, long torquesPerSample, int intervals, int nsteps,
                       double dt, const ParameterProducts& c, const double negDamping[4],
                       const RolloutResults& out, common::InterruptBudget& budget);
bool rolloutGroupsAvx512(LaneSinCos sinCos, int groups, const double* states,
                         const double* torques, long torquesPerSample, int intervals, int nsteps,
                         double dt, const ParameterProducts& c, const double negDamping[4],
                         const RolloutResults& out, common::InterruptBudget& budget);
bool linearizeGroupsAvx2(LaneSinCos sinCos, int groups, const double* states,
                         const double* torques, const ParameterProducts& c,
                         const double negDamping[4], double* qdd, double* A, double* B,
                         common::InterruptBudget& budget);
bool linearizeGroupsAvx512(LaneSinCos sinCos, int groups, const double* states,
                           const double* torques, const ParameterProducts& c,
                           const double negDamping[4], double* qdd, double* A, double* B,
                           common::InterruptBudget& budget);
#endif

}  // namespace lanes
}  // namespace chain4
