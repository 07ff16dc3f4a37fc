// [qdd, dqdd_dx, dqdd_dtau] = chain2_linearize(state, torques, masses, lengths,
//                                              inertias, g, damping)
//
// Joint accelerations of the planar two-link chain and their central
// differences (step 1e-05) with respect to the state q1, qd1, q2, qd2
// (2 x 4) and to the torques tau1, tau2 (2 x 2); the sweep is
// chain2::linearize.
#include "chain2/linearize.h"
#include "platform/mex_args.h"

enum { kState, kTorques, kMasses, kLengths, kInertias, kG, kDamping };
static const char* const kInputs[] = {"state",    "torques", "masses", "lengths",
                                      "inertias", "g",       "damping"};

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const platform::GatewayCall call("chain2_linearize", kInputs, nlhs, nrhs, prhs);
  call.checkCounts(3);
  const double* state = call.real(kState, 4);
  const double* torques = call.real(kTorques, 2);
  chain2::ChainParameters p;
  p.masses = call.real(kMasses, 2);
  p.lengths = call.real(kLengths, 2);
  p.inertias = call.real(kInertias, 2);
  p.gravity = call.real(kG, 1);
  p.damping = call.real(kDamping, 2);

  // Every result is computed; those not requested go to scratch storage.
  plhs[0] = platform::createRealMatrix(2, 1);
  double stateJacobianScratch[8], torqueJacobianScratch[4];
  double* stateJacobian = stateJacobianScratch;
  double* torqueJacobian = torqueJacobianScratch;
  if (nlhs >= 2) {
    plhs[1] = platform::createRealMatrix(2, 4);
    stateJacobian = mxGetPr(plhs[1]);
  }
  if (nlhs >= 3) {
    plhs[2] = platform::createRealMatrix(2, 2);
    torqueJacobian = mxGetPr(plhs[2]);
  }

  chain2::linearize(state, torques, p, mxGetPr(plhs[0]), stateJacobian, torqueJacobian);
}
