// A module that runs until interrupted, for testing the interrupt poll in a
// real host:  n = interrupt_probe(seconds)  spins for `seconds` seconds of
// wall time, polling platform::hostInterruptPending every kInterruptPollUnits
// rounds of a small floating-point recurrence as a rollout would, and
// returns how many polls it made; on an interrupt it raises
// interrupt_probe:interrupted.
//
// interrupt_probe(seconds, flagAt), Octave only: after poll number flagAt
// the probe raises Octave's signal flag as a signal other than SIGINT
// would (tests/host/count_interrupt_shim.c then counts a Ctrl-C in the
// middle of handing it over).
#include <time.h>

#include "platform/host_interrupt.h"
#include "platform/mex_api.h"
#include "platform/mex_args.h"

#if defined(MEX_HOST_OCTAVE)
#include <octave/quit.h>
#endif

static const char kModule[] = "interrupt_probe";
enum { kSeconds, kFlagAt };
static const char* const kInputs[] = {"seconds", "flagAt"};

static double secondsNow() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const platform::GatewayCall call(kModule, kInputs, nlhs, nrhs, prhs);
  call.checkCounts(1, 1);
  const double seconds = call.scalar(kSeconds);
  const double flagAt = nrhs >= 2 ? call.scalar(kFlagAt) : -1;
  mxArray* out = platform::createRealMatrix(1, 1);
  plhs[0] = out;
  const double start = secondsNow();
  volatile double x = 0.5;
  double polls = 0;
  while (secondsNow() - start < seconds) {
    for (long k = 0; k < common::kInterruptPollUnits; ++k) x = x * 0.999 + 0.001;
    polls += 1;
#if defined(MEX_HOST_OCTAVE)
    if (polls == flagAt) octave_signal_caught = 1;
#endif
    if (platform::hostInterruptPending()) platform::raiseInterrupted(kModule);
  }
  mxGetPr(out)[0] = polls;
}
