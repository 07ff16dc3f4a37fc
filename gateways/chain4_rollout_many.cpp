// out = chain4_rollout_many(states, torques, T, masses, lengths, inertias, g, damping, dt)
//
// Rolls N independent four-link chains (the columns of the 8 x N states)
// forward for round(T / dt) explicit Euler sub-steps under constant torques
// (4 x N).  Returns one column: 12 values per sample (final state, then the
// passive torques of the last sub-step), or, when T is 1 within 0.001, the
// 4 accelerations of each sample's last sub-step.

#include "chain4/rollout_many_paths.h"
#include "chain4/rollout_many_plan.h"
#include "platform/host_interrupt.h"
#include "platform/host_memory.h"
#include "platform/mex_args.h"

enum { kStates, kTorques, kT, kMasses, kLengths, kInertias, kG, kDamping, kDt };
static const char* const kInputs[] = {"states",   "torques", "T",       "masses", "lengths",
                                      "inertias", "g",       "damping", "dt"};

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const platform::GatewayCall call("chain4_rollout_many", kInputs, nlhs, nrhs, prhs);
  call.checkCounts(1);
  call.requireReal(kStates);
  const size_t samples =
      call.columns(kStates, chain4::kMaxSamples,
                   "one per sample; 12 output values per sample must fit a 32-bit index");
  const double* states = call.realPerColumn(kStates, 8, kStates);
  const double* torques = call.realPerColumn(kTorques, 4, kStates);
  const double T = call.scalar(kT);
  chain4::ChainParameters p;
  p.masses = call.real(kMasses, 4);
  p.lengths = call.real(kLengths, 4);
  p.inertias = call.real(kInertias, 4);
  p.gravity = call.real(kG, 1);
  p.damping = call.real(kDamping, 4);
  const double dt = call.scalar(kDt);
  call.warnUnlessRows(kStates, 8, "stateRows",
                      "To roll on from a 12 x N result S, pass its states S(1:8, :).");
  call.warnUnlessRows(kTorques, 4, "torqueRows");

  const chain4::RolloutManyPlan plan =
      chain4::planRolloutMany(samples, mxGetNumberOfElements(prhs[kStates]),
                              mxGetNumberOfElements(prhs[kTorques]), T, dt);

  // A batch whose output cannot fit beside its inputs (and, in Octave, the
  // copy the host makes on return) is refused before anything is made.
  platform::requireWorkingSetFits(
      call.module, plan.workingSet,
      "The call for N = %d samples (the columns of input %d, %s), with its "
      "inputs and its %d output values,",
      plan.samples, call.position(kStates), kInputs[kStates], plan.outputValues);

  // Time asked and no sub-step run is said, the results are as ever.
  platform::warnUnlessSubsteps(
      call.module, T, dt, plan.nsteps,
      plan.accelerationMode ? "every acceleration is NaN"
                            : "each sample's start state comes back, its q1 through pi + q1 and "
                              "back (not always the same bits), with NaN passive torques");

  // The loop writes every element of the output (the NaNs of a sample
  // without sub-steps included) before the call returns; an interrupted
  // call returns nothing.  Octave then leaves the pages untouched for the
  // polling loop to fill, so that Ctrl-C is heard from the start.
  plhs[0] = platform::createUninitializedRealMatrix(plan.outputValues, 1);
  // Several samples at a time on the widest lanes this CPU runs.  Ctrl-C
  // stops a long batch; the output is then freed with the error.
  if (!chain4::rolloutMany(chain4::fastestLanePath(), plan.samples, states, torques, plan.nsteps,
                           plan.accelerationMode, dt, p, mxGetPr(plhs[0]),
                           platform::hostInterruptPoll())) {
    platform::raiseInterrupted(call.module);
  }
}
