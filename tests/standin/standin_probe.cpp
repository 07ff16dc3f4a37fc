// A module that exercises the host's side of a call, for the stand-in tests:
//   standin_probe(sizes, late)
// creates one real matrix per column of `sizes` (2 x n: rows; columns), puts
// them into the output slots the caller provides and destroys the rest;
// then raises standin_probe:interrupted if an interrupt is pending, and
// standin_probe:late if `late` is nonzero.
#include "platform/host_interrupt.h"
#include "platform/mex_api.h"
#include "platform/mex_args.h"

static const char kModule[] = "standin_probe";
enum { kSizes, kLate };
static const char* const kInputs[] = {"sizes", "late"};

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const platform::GatewayCall call(kModule, kInputs, nlhs, nrhs, prhs);
  call.checkCounts(8);
  const size_t count = mxGetN(prhs[kSizes]);
  const double* sizes = call.real(kSizes, 2 * count);
  const bool late = call.scalar(kLate) != 0;
  const size_t slots = nlhs > 0 ? static_cast<size_t>(nlhs) : 1;
  for (size_t k = 0; k < count; ++k) {
    mxArray* a = platform::createRealMatrix(static_cast<int>(sizes[2 * k]),
                                            static_cast<int>(sizes[2 * k + 1]));
    if (k < slots) plhs[k] = a;
    else mxDestroyArray(a);
  }
  if (platform::hostInterruptPending()) platform::raiseInterrupted(kModule);
  if (late) platform::raiseError(kModule, "late", "Raised after creating %zu arrays.", count);
}
