// A module the import check must refuse, never loaded: it calls a
// 32-bit-interface creation and frees with sized delete (CXXABI_1.3.9,
// newer than the oldest targeted MATLAB's runtime), and imports neither
// mxCreateDoubleMatrix_730 nor mxDestroyArray, which its list line gives.
#include "platform/mex_api.h"
#include "platform/mex_args.h"

extern "C" mxArray* mxCreateDoubleMatrix_700(int rows, int cols, mxComplexity complexity);

static const char kModule[] = "imports_fixture";
static const char* const kInputs[] = {"n"};

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const platform::GatewayCall call(kModule, kInputs, nlhs, nrhs, prhs);
  call.checkCounts(1);
  double* scratch = new double(call.scalar(0));
  plhs[0] = mxCreateDoubleMatrix_700(static_cast<int>(*scratch), 1, mxREAL);
  mexWarnMsgIdAndTxt("imports_fixture:scratch", "%p", static_cast<void*>(scratch));
  delete scratch;
}
