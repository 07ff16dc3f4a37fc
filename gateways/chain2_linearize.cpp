// [qdd, dqdd_dx, dqdd_dtau] = chain2_linearize(state, torques, masses, lengths,
//                                              inertias, g, damping)
//
// Joint accelerations of the planar two-link chain and their central
// differences (step 1e-05) with respect to the state q1, qd1, q2, qd2
// (2 x 4) and to the torques tau1, tau2 (2 x 2).
//
// The perturbed component is stepped +h, then -2h from there, then +h back,
// each step rounded, and is not restored to its saved value: later columns
// see whatever the round trip left.  The divisor is the constant 2h.
#include "platform/mex_args.h"
#include "two_link/forward_model_double_link.h"

static const char kModule[] = "chain2_linearize";

static const double kStep = 1e-05;
static const double kDivisor = 2e-05;

// Chain parameters as the model takes them (lengths before masses).
struct DoubleLinkParameters {
  const double* lengths;
  const double* masses;
  const double* inertias;
  const double* gravity;
  const double* damping;
};

static void accelerationsAt(const double* state, const double* torques,
                            const DoubleLinkParameters& p, double* qdd) {
  forwardModelDoubleLink(state, torques, p.lengths, p.masses, p.inertias, p.gravity, p.damping,
                         qdd);
}

// One derivative column: *component is an element of state or torques.
static void centralDifferenceColumn(double* component, const double* state,
                                    const double* torques, const DoubleLinkParameters& p,
                                    double* column) {
  double plus[2], minus[2];
  *component = kStep + *component;
  accelerationsAt(state, torques, p, plus);
  *component = *component - kDivisor;
  accelerationsAt(state, torques, p, minus);
  *component = kStep + *component;
  column[0] = (plus[0] - minus[0]) / kDivisor;
  column[1] = (plus[1] - minus[1]) / kDivisor;
}

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  checkArgumentCounts(kModule, nlhs, 3, nrhs, 7,
                      "state, torques, masses, lengths, inertias, g, damping");
  const double* state = realDoubleInput(kModule, prhs, 1, "state", 4);
  const double* torques = realDoubleInput(kModule, prhs, 2, "torques", 2);
  const double* masses = realDoubleInput(kModule, prhs, 3, "masses", 2);
  const double* lengths = realDoubleInput(kModule, prhs, 4, "lengths", 2);
  const double* inertias = realDoubleInput(kModule, prhs, 5, "inertias", 2);
  const double* gravity = realDoubleInput(kModule, prhs, 6, "g", 1);
  const double* damping = realDoubleInput(kModule, prhs, 7, "damping", 2);
  const DoubleLinkParameters params = {lengths, masses, inertias, gravity, damping};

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

  // Nominal point on the caller's arrays, straight into output 1.
  accelerationsAt(state, torques, params, mxGetPr(plhs[0]));

  double x[4] = {state[0], state[1], state[2], state[3]};
  double u[2] = {torques[0], torques[1]};
  for (int i = 0; i < 4; ++i)
    centralDifferenceColumn(&x[i], x, u, params, stateJacobian + 2 * i);
  for (int j = 0; j < 2; ++j)
    centralDifferenceColumn(&u[j], x, u, params, torqueJacobian + 2 * j);
}
