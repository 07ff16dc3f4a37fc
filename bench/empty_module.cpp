// A MEX module that does nothing but create its outputs: the cost floor of
// a call for the per-call benchmark in Octave.  EMPTY_OUTPUT_SHAPES lists
// rows, cols of each output (e.g. 4, 4, 4, 1); without it the module
// creates nothing.  Like the modules, it fills at least the first slot and
// at most the ones the caller asked for.  Inputs are not looked at.
#include "platform/mex_api.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  (void)nrhs;
  (void)prhs;
#ifdef EMPTY_OUTPUT_SHAPES
  static const int shapes[] = {EMPTY_OUTPUT_SHAPES};
  const int outputs = static_cast<int>(sizeof shapes / sizeof shapes[0] / 2);
  const int slots = nlhs > 1 ? nlhs : 1;
  for (int i = 0; i < outputs && i < slots; ++i)
    plhs[i] = createRealMatrix(shapes[2 * i], shapes[2 * i + 1]);
#else
  (void)nlhs;
  (void)plhs;
#endif
}
