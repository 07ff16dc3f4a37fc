// [M, h] = chain4_dynamics_terms(state, masses, lengths, inertias, g, damping)
//
// Mass matrix M (4 x 4) and bias vector h (4 x 1) of the planar four-link
// chain at one joint state, such that tau = M * qdd + h.
#include "four_link/inverse_model_quad_link.h"
#include "platform/mex_args.h"

static const char kModule[] = "chain4_dynamics_terms";

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  checkArgumentCounts(kModule, nlhs, 2, nrhs, 6,
                      "state, masses, lengths, inertias, g, damping");
  const double* state = realDoubleInput(kModule, prhs, 1, "state", 8);
  const double* masses = realDoubleInput(kModule, prhs, 2, "masses", 4);
  const double* lengths = realDoubleInput(kModule, prhs, 3, "lengths", 4);
  const double* inertias = realDoubleInput(kModule, prhs, 4, "inertias", 4);
  const double* gravity = realDoubleInput(kModule, prhs, 5, "g", 1);
  const double* damping = realDoubleInput(kModule, prhs, 6, "damping", 4);

  plhs[0] = createRealMatrix(4, 4);
  // With one output requested, the bias vector goes to scratch storage.
  double biasScratch[4];
  double* bias = biasScratch;
  if (nlhs >= 2) {
    plhs[1] = createRealMatrix(4, 1);
    bias = mxGetPr(plhs[1]);
  }

  // The model takes lengths before masses.
  inverseModelQuadLink(state, lengths, masses, inertias, gravity, damping,
                       mxGetPr(plhs[0]), bias);
}
