// y = chain2_rollout(state, torques, T, masses, lengths, inertias, g, damping, dt,
//                    limits, gains): the call is chain2/rollout_call.h.
#include "chain2/rollout.h"
#include "chain2/rollout_call.h"
#include "platform/host_interrupt.h"
#include "platform/mex_args.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using Call = chain2::RolloutCall;
  const Call::Checked c = platform::checkedCall<Call>(nlhs, nrhs, prhs);
  plhs[0] = platform::createRealMatrix(c.plan.outputValues, 1);
  // Ctrl-C stops a long rollout; the output is then freed with the error.
  if (!chain2::rollout(c.state, c.torques, c.plan.nsteps, c.plan.accelerationMode, c.dt, c.p,
                       c.limits, c.gains, mxGetPr(plhs[0]), platform::hostInterruptPoll())) {
    platform::raiseInterrupted(Call::kModule);
  }
}
