// A module that runs until interrupted, for testing the interrupt poll in a
// real host:  n = interrupt_probe(seconds)  spins for `seconds` seconds of
// wall time, polling hostInterruptPending every kInterruptPollSubsteps
// rounds of a small floating-point recurrence as a rollout would, and
// returns how many polls it made; on an interrupt it raises
// interrupt_probe:interrupted.
#include <time.h>

#include "platform/host_interrupt.h"
#include "platform/mex_api.h"
#include "platform/mex_args.h"

static const char kModule[] = "interrupt_probe";

static double secondsNow() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  checkArgumentCounts(kModule, nlhs, 1, nrhs, 1, "seconds");
  const double seconds = realScalarInput(kModule, prhs, 1, "seconds");
  mxArray* out = createRealMatrix(1, 1);
  plhs[0] = out;
  const double start = secondsNow();
  volatile double x = 0.5;
  double polls = 0;
  while (secondsNow() - start < seconds) {
    for (long k = 0; k < kInterruptPollSubsteps; ++k) x = x * 0.999 + 0.001;
    polls += 1;
    if (hostInterruptPending()) raiseInterrupted(kModule);
  }
  mxGetPr(out)[0] = polls;
}
