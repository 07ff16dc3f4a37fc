// A MEX module that does nothing but create its outputs: the cost floor of
// a call for the per-call benchmark in Octave.  Built with EMPTY_MODULE
// naming a module, it creates that module's outputs, of the sizes the
// module's description (tests/harness/module_table.h) gives for the inputs
// of its first call; without it, nothing.  The benchmark gives each empty
// module one call's inputs throughout, and the sizes are worked out once so
// that the floor holds no more than the module's own work of making its
// outputs.  Like the modules, it fills at least the first slot and at most
// the ones the caller asked for.  Inputs are not checked: the benchmark
// gives valid calls only.
#include <vector>

#include "platform/mex_api.h"
#include "tests/harness/module_table.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
#ifdef EMPTY_MODULE
  static const module_table::ModuleDescription* const module = module_table::find(EMPTY_MODULE);
  if (module == nullptr)
    mexErrMsgIdAndTxt("bench_empty:undescribed",
                      "%s has no description in tests/harness/module_table.h.", EMPTY_MODULE);
  if (nrhs < module->minInputCount() || nrhs > module->inputCount())
    mexErrMsgIdAndTxt("bench_empty:nrhs", "%s takes %d inputs; got %d.", EMPTY_MODULE,
                      module->inputCount(), nrhs);
  static std::vector<module_table::Shape> shapes;
  if (shapes.empty()) {
    const module_table::Inputs in = module_table::inputViews(nrhs, prhs);
    for (int k = 0; k < module->outputCount(); ++k) shapes.push_back(module->outputShape(in, k));
  }
  const int slots = nlhs > 1 ? nlhs : 1;
  for (int k = 0; k < static_cast<int>(shapes.size()) && k < slots; ++k)
    plhs[k] = platform::createRealMatrix(static_cast<int>(shapes[k].rows),
                                         static_cast<int>(shapes[k].cols));
#else
  (void)nlhs;
  (void)plhs;
  (void)nrhs;
  (void)prhs;
#endif
}
