// out = chain4_rollout_many(states, torques, T, masses, lengths, inertias, g, damping, dt):
// the call is chain4/rollout_many_call.h.
#include "chain4/rollout_many_call.h"
#include "chain4/rollout_many_paths.h"
#include "platform/host_interrupt.h"
#include "platform/mex_args.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using Call = chain4::RolloutManyCall;
  const Call::Checked c = platform::checkedCall<Call>(nlhs, nrhs, prhs);
  // The loop writes every element of the output (the NaNs of a sample
  // without sub-steps included) before the call returns; an interrupted
  // call returns nothing.  Octave then leaves the pages untouched for the
  // polling loop to fill, so that Ctrl-C is heard from the start.
  plhs[0] = platform::createUninitializedRealMatrix(c.plan.outputValues, 1);
  // Several samples at a time on the widest lanes this CPU runs.  Ctrl-C
  // stops a long batch; the output is then freed with the error.
  if (!chain4::rolloutMany(chain4::fastestLanePath(), c.plan.samples, c.states, c.torques,
                           c.plan.nsteps, c.plan.accelerationMode, c.dt, c.p, mxGetPr(plhs[0]),
                           platform::hostInterruptPoll())) {
    platform::raiseInterrupted(Call::kModule);
  }
}
