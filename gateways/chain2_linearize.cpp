// [qdd, dqdd_dx, dqdd_dtau] = chain2_linearize(state, torques, masses, lengths,
//                                              inertias, g, damping)
//
// Joint accelerations of the planar two-link chain and their central
// differences (step 1e-05) with respect to the state q1, qd1, q2, qd2
// (2 x 4) and to the torques tau1, tau2 (2 x 2); the sweep is
// chain2::linearize.
#include "chain2/linearize.h"
#include "platform/mex_args.h"

static const char kModule[] = "chain2_linearize";

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  checkArgumentCounts(kModule, nlhs, 3, nrhs, 7,
                      "state, torques, masses, lengths, inertias, g, damping");
  const double* state = realDoubleInput(kModule, prhs, 1, "state", 4);
  const double* torques = realDoubleInput(kModule, prhs, 2, "torques", 2);
  chain2::ChainParameters p;
  p.masses = realDoubleInput(kModule, prhs, 3, "masses", 2);
  p.lengths = realDoubleInput(kModule, prhs, 4, "lengths", 2);
  p.inertias = realDoubleInput(kModule, prhs, 5, "inertias", 2);
  p.gravity = realDoubleInput(kModule, prhs, 6, "g", 1);
  p.damping = realDoubleInput(kModule, prhs, 7, "damping", 2);

  // Every result is computed; those not requested go to scratch storage.
  plhs[0] = createRealMatrix(2, 1);
  double stateJacobianScratch[8], torqueJacobianScratch[4];
  double* stateJacobian = stateJacobianScratch;
  double* torqueJacobian = torqueJacobianScratch;
  if (nlhs >= 2) {
    plhs[1] = createRealMatrix(2, 4);
    stateJacobian = mxGetPr(plhs[1]);
  }
  if (nlhs >= 3) {
    plhs[2] = createRealMatrix(2, 2);
    torqueJacobian = mxGetPr(plhs[2]);
  }

  chain2::linearize(state, torques, p, mxGetPr(plhs[0]), stateJacobian, torqueJacobian);
}
