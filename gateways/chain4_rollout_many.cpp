// out = chain4_rollout_many(states, torques, T, masses, lengths, inertias, g, damping, dt)
//
// Rolls N independent four-link chains (the columns of the 8 x N states)
// forward for round(T / dt) explicit Euler sub-steps under constant torques
// (4 x N).  Returns one column: 12 values per sample (final state, then the
// passive torques of the last sub-step), or, when T is 1 within 0.001, the
// 4 accelerations of each sample's last sub-step.

#include "chain4/rollout_many_paths.h"
#include "common/rollout_schedule.h"
#include "platform/host_interrupt.h"
#include "platform/host_memory.h"
#include "platform/mex_args.h"

static const char kModule[] = "chain4_rollout_many";

// The output (12 values per sample in state mode) and every element index
// stay within a 32-bit signed int.
static const size_t kMaxSamples = 2147483647 / 12;

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  checkArgumentCounts(kModule, nlhs, 1, nrhs, 9,
                      "states, torques, T, masses, lengths, inertias, g, damping, dt");
  const size_t samples = realDoubleColumnCount(
      kModule, prhs, 1, "states", kMaxSamples,
      "one per sample; 12 output values per sample must fit a 32-bit index");
  const double* states = realDoubleInputPerColumn(kModule, prhs, 1, "states", 8, 1, samples);
  const double* torques = realDoubleInputPerColumn(kModule, prhs, 2, "torques", 4, 1, samples);
  const double T = realDoubleInput(kModule, prhs, 3, "T", 1)[0];
  chain4::ChainParameters p;
  p.masses = realDoubleInput(kModule, prhs, 4, "masses", 4);
  p.lengths = realDoubleInput(kModule, prhs, 5, "lengths", 4);
  p.inertias = realDoubleInput(kModule, prhs, 6, "inertias", 4);
  p.gravity = realDoubleInput(kModule, prhs, 7, "g", 1);
  p.damping = realDoubleInput(kModule, prhs, 8, "damping", 4);
  const double dt = realDoubleInput(kModule, prhs, 9, "dt", 1)[0];
  warnUnlessRows(kModule, prhs, 1, "states", 8, "stateRows");
  warnUnlessRows(kModule, prhs, 2, "torques", 4, "torqueRows");

  const int n = static_cast<int>(samples);
  const int nsteps = common::rolloutStepCount(T, dt);
  const bool accelerationMode = common::rolloutAccelerationMode(T);

  const int outputValues = (accelerationMode ? 4 : 12) * n;

  // A batch whose output cannot fit beside its inputs (and, in Octave, the
  // copy the host makes on return) is refused before anything is made.
  WorkingSet set;
  set.inputBytes = bytesTimes(
      bytesPlus(mxGetNumberOfElements(prhs[0]), mxGetNumberOfElements(prhs[1])), sizeof(double));
  set.outputBytes = bytesTimes(static_cast<size_t>(outputValues), sizeof(double));
  set.scratchBytes = 0;
  requireWorkingSetFits(kModule, set,
                        "The call for N = %d samples (the columns of input 1, states), with its "
                        "inputs and its %d output values,", n, outputValues);

  plhs[0] = createRealMatrix(outputValues, 1);
  // Several samples at a time on the widest lanes this CPU runs.  Ctrl-C
  // stops a long batch; the output is then freed with the error.
  if (!chain4::rolloutMany(chain4::fastestLanePath(), n, states, torques, nsteps,
                           accelerationMode, dt, p, mxGetPr(plhs[0]), &hostInterruptPending)) {
    raiseInterrupted(kModule);
  }
}
