// [M, h] = chain4_dynamics_terms(state, masses, lengths, inertias, g, damping)
//
// Mass matrix M (4 x 4) and bias vector h (4 x 1) of the planar four-link
// chain at one joint state, such that tau = M * qdd + h.
#include "chain4/chain4.h"
#include "platform/mex_args.h"

enum { kState, kMasses, kLengths, kInertias, kG, kDamping };
static const char* const kInputs[] = {"state", "masses", "lengths", "inertias", "g", "damping"};

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const platform::GatewayCall call("chain4_dynamics_terms", kInputs, nlhs, nrhs, prhs);
  call.checkCounts(2);
  const double* state = call.real(kState, 8);
  chain4::ChainParameters p;
  p.masses = call.real(kMasses, 4);
  p.lengths = call.real(kLengths, 4);
  p.inertias = call.real(kInertias, 4);
  p.gravity = call.real(kG, 1);
  p.damping = call.real(kDamping, 4);

  plhs[0] = platform::createRealMatrix(4, 4);
  // With one output requested, the bias vector goes to scratch storage.
  double biasScratch[4];
  double* bias = biasScratch;
  if (nlhs >= 2) {
    plhs[1] = platform::createRealMatrix(4, 1);
    bias = mxGetPr(plhs[1]);
  }

  inverseModelQuadLink(state, p, mxGetPr(plhs[0]), bias);
}
