// [out, threads, sincos] = chain4_rollout_threads(states, torques, T, masses, lengths,
//                                                 inertias, g, damping, dt, threads):
// the call is chain4/rollout_threads_call.h.  Only this thread touches the
// host: the others only compute, and every one is joined before the call
// returns or raises.
#include <stdio.h>
#include <unistd.h>

#include "chain4/rollout_threads_call.h"
#include "common/exact_sincos.h"
#include "platform/host_interrupt.h"
#include "platform/mex_args.h"

// The variant and the C library's version, for the third output.
static void sincosBuild(double* report) {
  const exact_sincos::Variant v = exact_sincos::chosenVariant();
  report[0] = v == exact_sincos::Variant::fma ? 1 : v == exact_sincos::Variant::baseline ? 2 : 3;
  report[1] = report[2] = 0;
#ifdef _CS_GNU_LIBC_VERSION
  char text[64];
  int major = 0, minor = 0;
  if (confstr(_CS_GNU_LIBC_VERSION, text, sizeof text) > 0 &&
      sscanf(text, "glibc %d.%d", &major, &minor) == 2) {
    report[1] = major;
    report[2] = minor;
  }
#endif
}

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using Call = chain4::RolloutThreadsCall;
  const Call::Checked c = platform::checkedCall<Call>(nlhs, nrhs, prhs);
  plhs[0] = platform::createUninitializedRealMatrix(c.plan.outputValues, 1);
  if (nlhs > 1) {
    plhs[1] = platform::createUninitializedRealMatrix(1, 1);
    mxGetPr(plhs[1])[0] = c.ranges;
  }
  if (nlhs > 2) {
    plhs[2] = platform::createUninitializedRealMatrix(1, 3);
    sincosBuild(mxGetPr(plhs[2]));
  }
  if (!chain4::rolloutManyThreads(c.path, c.threads, c.plan.samples, c.states, c.torques,
                                  c.plan.nsteps, c.plan.accelerationMode, c.dt, c.p,
                                  mxGetPr(plhs[0]), platform::hostInterruptPoll())) {
    platform::raiseInterrupted(Call::kModule);
  }
}
