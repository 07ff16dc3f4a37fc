// [trajectory, accelerations] = chain4_rollout_sequence(states, torques, Tinterval, masses,
//                                                       lengths, inertias, g, damping, dt,
//                                                       threads):
// the call is chain4/rollout_sequence_call.h.  Only this thread touches the
// host: the others only compute, and every one is joined before the call
// returns or raises.
#include "chain4/rollout_many_threads.h"
#include "chain4/rollout_sequence_call.h"
#include "platform/host_interrupt.h"
#include "platform/mex_args.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using Call = chain4::RolloutSequenceCall;
  const Call::Checked c = platform::checkedCall<Call>(nlhs, nrhs, prhs);
  // The loops write every element of both outputs (the NaNs of a sample
  // without sub-steps included) before the call returns.
  const contract::Shape x = Call::outputShape(c.plan, 0);
  plhs[0] = platform::createUninitializedRealArray(x.rows, x.cols, x.pages);
  double* accelerations = nullptr;
  if (nlhs > 1) {
    const contract::Shape a = Call::outputShape(c.plan, 1);
    plhs[1] = platform::createUninitializedRealArray(a.rows, a.cols, a.pages);
    accelerations = mxGetPr(plhs[1]);
  }
  if (!chain4::rolloutSequenceThreads(c.path, c.threads, c.plan.samples, c.states, c.torques,
                                      c.plan.intervals, c.plan.nsteps, c.dt, c.p,
                                      mxGetPr(plhs[0]), accelerations,
                                      platform::hostInterruptPoll())) {
    platform::raiseInterrupted(Call::kModule);
  }
}
