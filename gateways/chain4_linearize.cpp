// [qdd, A, B] = chain4_linearize(states, torques, masses, lengths, inertias, g, damping,
//                                threads):
// the call is chain4/linearize_call.h.  Only this thread touches the host:
// the others only compute, and every one is joined before the call returns
// or raises.
#include "chain4/linearize_call.h"
#include "chain4/rollout_many_threads.h"
#include "platform/host_interrupt.h"
#include "platform/mex_args.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using Call = chain4::LinearizeCall;
  const Call::Checked c = platform::checkedCall<Call>(nlhs, nrhs, prhs);
  // The loop writes all three results; those not asked for are made, filled
  // and freed all the same.
  mxArray* out[3];
  for (int k = 0; k < 3; ++k) {
    const contract::Shape s = Call::outputShape(c.plan, k);
    out[k] = platform::createUninitializedRealArray(s.rows, s.cols, s.pages);
  }
  if (!chain4::linearizeThreads(c.path, c.threads, c.plan.samples, c.states, c.torques, c.p,
                                mxGetPr(out[0]), mxGetPr(out[1]), mxGetPr(out[2]),
                                platform::hostInterruptPoll())) {
    platform::raiseInterrupted(Call::kModule);
  }
  const int returned = nlhs > 1 ? nlhs : 1;
  for (int k = 0; k < 3; ++k) {
    if (k < returned) {
      plhs[k] = out[k];
    } else {
      mxDestroyArray(out[k]);
    }
  }
}
