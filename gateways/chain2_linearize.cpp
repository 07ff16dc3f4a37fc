// [qdd, A, B] = chain2_linearize(state, torques, masses, lengths, inertias, g, damping):
// the call is chain2/linearize_call.h.
#include "chain2/linearize.h"
#include "chain2/linearize_call.h"
#include "platform/mex_args.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using Call = chain2::LinearizeCall;
  const Call::Checked c = platform::checkedCall<Call>(nlhs, nrhs, prhs);
  // Every result is computed; those not requested go to scratch storage.
  plhs[0] = platform::createRealMatrix(2, 1);
  double stateJacobianScratch[8], torqueJacobianScratch[4];
  double* stateJacobian = stateJacobianScratch;
  double* torqueJacobian = torqueJacobianScratch;
  if (c.outputs >= 2) {
    plhs[1] = platform::createRealMatrix(2, 4);
    stateJacobian = mxGetPr(plhs[1]);
  }
  if (c.outputs >= 3) {
    plhs[2] = platform::createRealMatrix(2, 2);
    torqueJacobian = mxGetPr(plhs[2]);
  }
  chain2::linearize(c.state, c.torques, c.p, mxGetPr(plhs[0]), stateJacobian, torqueJacobian);
}
