// [M, h] = chain4_dynamics_terms(state, masses, lengths, inertias, g, damping):
// the call is chain4/dynamics_terms_call.h.
#include "chain4/dynamics_terms_call.h"
#include "platform/mex_args.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using Call = chain4::DynamicsTermsCall;
  const Call::Checked c = platform::checkedCall<Call>(nlhs, nrhs, prhs);
  plhs[0] = platform::createRealMatrix(4, 4);
  // With one output requested, the bias vector goes to scratch storage.
  double biasScratch[4];
  double* bias = biasScratch;
  if (c.biasReturned) {
    plhs[1] = platform::createRealMatrix(4, 1);
    bias = mxGetPr(plhs[1]);
  }
  inverseModelQuadLink(c.state, c.p, mxGetPr(plhs[0]), bias);
}
