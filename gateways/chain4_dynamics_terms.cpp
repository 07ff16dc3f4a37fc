// [M, h] = chain4_dynamics_terms(state, masses, lengths, inertias, g, damping)
//
// Mass matrix M (4 x 4) and bias vector h (4 x 1) of the planar four-link
// chain at one joint state, such that tau = M * qdd + h.
#include "chain4/chain4.h"
#include "platform/mex_args.h"

static const char kModule[] = "chain4_dynamics_terms";

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  checkArgumentCounts(kModule, nlhs, 2, nrhs, 6,
                      "state, masses, lengths, inertias, g, damping");
  const double* state = realDoubleInput(kModule, prhs, 1, "state", 8);
  chain4::ChainParameters p;
  p.masses = realDoubleInput(kModule, prhs, 2, "masses", 4);
  p.lengths = realDoubleInput(kModule, prhs, 3, "lengths", 4);
  p.inertias = realDoubleInput(kModule, prhs, 4, "inertias", 4);
  p.gravity = realDoubleInput(kModule, prhs, 5, "g", 1);
  p.damping = realDoubleInput(kModule, prhs, 6, "damping", 4);

  plhs[0] = createRealMatrix(4, 4);
  // With one output requested, the bias vector goes to scratch storage.
  double biasScratch[4];
  double* bias = biasScratch;
  if (nlhs >= 2) {
    plhs[1] = createRealMatrix(4, 1);
    bias = mxGetPr(plhs[1]);
  }

  inverseModelQuadLink(state, p, mxGetPr(plhs[0]), bias);
}
