// chain4_rollout_many's sample loop on the instruction sets this CPU runs:
// the scalar loop, or lanes of 4 (AVX2) or 8 (AVX-512) samples advanced
// together.  Every path gives every sample the same bits as the scalar
// loop; the choice is made at run time, so one module runs on any x86-64.
// The sequence rollout (chain4/rollout_sequence.h) and the linearization
// (chain4/linearize.h) take the same paths.
#pragma once

#include "chain4/chain4.h"
#include "common/interrupt_poll.h"

namespace chain4 {

enum class LanePath { scalar, avx2, avx512 };

// Whether this CPU and its operating system run `path` (the scalar path
// always runs).
bool lanePathRuns(LanePath path);

// The path the module takes on this CPU: AVX-512, else AVX2, else scalar.
LanePath fastestLanePath();

const char* lanePathName(LanePath path);

// rolloutMany of chain4/rollout_many.h (same arguments, same results to the
// bit, NaNs included) on `path`; a path this CPU does not run falls back to
// the scalar loop.  The scalar loop also takes the samples beyond the last
// full group of lanes, every sample when nsteps <= 0, and every sample
// whose block comes out of the lanes holding a NaN.  The poll `interrupted`
// is asked as the scalar loop asks it, every kInterruptPollUnits units of
// work counted across all of these; false: it asked to stop, and the call
// stopped there with `out` holding partial results.
bool rolloutMany(LanePath path, int samples, const double* states, const double* torques,
                 int nsteps, bool accelerationMode, double dt, const ChainParameters& p,
                 double* out, common::InterruptPoll interrupted = nullptr);

}  // namespace chain4
